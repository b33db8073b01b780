#include "portmap/global_ipv6.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <fstream>
#include <sstream>

namespace yoriba {
namespace {

// Flags of an address (linux/if_addr.h).
constexpr unsigned kTemporary = 0x01;
constexpr unsigned kDadFailed = 0x08;
constexpr unsigned kDeprecated = 0x20;
constexpr unsigned kTentative = 0x40;

// The address of 32 hexadecimal digits, or nothing.
std::optional<in6_addr> ParseHexAddress(const std::string& hex) {
  if (hex.size() != 32) return std::nullopt;
  in6_addr address{};
  for (size_t i = 0; i < 16; ++i) {
    unsigned byte = 0;
    std::istringstream digits(hex.substr(2 * i, 2));
    if (!(digits >> std::hex >> byte)) return std::nullopt;
    address.s6_addr[i] = static_cast<uint8_t>(byte);
  }
  return address;
}

}  // namespace

std::optional<std::string> PickGlobalIpv6(std::string_view ifInet6) {
  std::optional<std::string> temporary;
  std::istringstream lines{std::string(ifInet6)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string hex;
    unsigned index = 0;
    unsigned prefixLength = 0;
    unsigned scope = 0;
    unsigned flags = 0;
    if (!(fields >> hex >> std::hex >> index >> prefixLength >> scope >> flags)) continue;
    const std::optional<in6_addr> address = ParseHexAddress(hex);
    // 2000::/3 is the global unicast range; the scope tells unique local
    // (fc00::/7) from it no better, since the system calls both global.
    if (!address || (address->s6_addr[0] & 0xE0) != 0x20) continue;
    if ((flags & (kDadFailed | kDeprecated | kTentative)) != 0) continue;
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &*address, text, sizeof text);
    // A temporary address changes within a day: one to publish should last.
    if ((flags & kTemporary) == 0) return text;
    if (!temporary) temporary = text;
  }
  return temporary;
}

std::optional<std::string> GlobalIpv6Address() {
  // thread-self: the port mapper's thread may work in another network
  // namespace than the process.
  std::ifstream file("/proc/thread-self/net/if_inet6");
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return PickGlobalIpv6(text.str());
}

}  // namespace yoriba
