#include "net/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace yoriba {
namespace {

std::string Ipv4Text(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// The IPv4 address carried by an IPv4-mapped IPv6 address.
in_addr MappedIpv4(const in6_addr& address) {
  in_addr ipv4{};
  std::memcpy(&ipv4.s_addr, &address.s6_addr[12], sizeof ipv4.s_addr);
  return ipv4;
}

std::string Ipv6Text(const in6_addr& address) {
  if (IN6_IS_ADDR_V4MAPPED(&address)) return Ipv4Text(MappedIpv4(address));
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &address, text, sizeof text);
  return text;
}

}  // namespace

std::string PeerAddressText(const sockaddr_storage& address) {
  switch (address.ss_family) {
    case AF_INET:
      return Ipv4Text(reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    case AF_INET6:
      return Ipv6Text(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
    default:
      return {};
  }
}

std::string AddressLimitKey(std::string_view addressText) {
  const std::string text(addressText);
  if (text.find('\0') != std::string::npos) return text;
  in_addr ipv4{};
  if (inet_pton(AF_INET, text.c_str(), &ipv4) == 1) return Ipv4Text(ipv4);
  in6_addr ipv6{};
  if (inet_pton(AF_INET6, text.c_str(), &ipv6) != 1) return text;
  if (IN6_IS_ADDR_V4MAPPED(&ipv6)) return Ipv4Text(MappedIpv4(ipv6));
  std::memset(&ipv6.s6_addr[8], 0, 8);
  return Ipv6Text(ipv6) + "/64";
}

}  // namespace yoriba
