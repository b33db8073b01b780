/*
 * Turns the addresses of this machine's interfaces into text and puts address texts in the order
 * to offer them. Rank parses each text and alone decides both whether it is left out and how early
 * it comes; OfferedAddresses then drops repeats and sorts by that rank.
 */
#include "hosting/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <optional>

namespace yoriba {
namespace {

// Lower is offered first; nothing for an address not to offer.
std::optional<int> Rank(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    const uint32_t host = ntohl(v4.s_addr);
    if ((host >> 24) == 127) return 5;
    if ((host >> 16) == 0xA9FE) return 4;  // 169.254/16
    if (host == 0) return std::nullopt;
    return 0;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return 5;
  if (IN6_IS_ADDR_LINKLOCAL(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_MULTICAST(&v6)) return std::nullopt;
  // The mask clears the lowest bit of the first byte, so that fc and fd both match: 0xFD & 0xFE is
  // 0xFC.
  if ((v6.s6_addr[0] & 0xFE) == 0xFC) return 2;  // unique local, fc00::/7
  return 1;
}

}  // namespace

std::vector<std::string> OfferedAddresses(const std::vector<std::string>& addresses) {
  std::vector<std::pair<int, std::string>> ranked;
  for (const std::string& address : addresses) {
    const std::optional<int> rank = Rank(address);
    if (!rank) continue;
    const bool seen = std::any_of(ranked.begin(), ranked.end(), [&](const auto& r) { return r.second == address; });
    if (!seen) ranked.emplace_back(*rank, address);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> offered;
  offered.reserve(ranked.size());
  for (auto& [rank, address] : ranked) offered.push_back(std::move(address));
  return offered;
}

std::vector<std::string> OfferedLocalAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before the family is
    // read through it.
    if (entry->ifa_addr == nullptr || !(entry->ifa_flags & IFF_UP)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    addresses.emplace_back(text);
  }
  freeifaddrs(list);
  return OfferedAddresses(addresses);
}

}  // namespace yoriba
