/*
 * Writes socket addresses as text and reduces them to the keys that are counted. Both paths unwrap
 * an IPv4-mapped address first, so a guest looks the same through an IPv4 or a dual-stack socket.
 * Keys are plain numbers, which Text puts back into network order before formatting.
 */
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
  // The last 4 of the 16 bytes are already in network order, as in_addr wants them, so they are
  // copied without a swap.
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

PeerAddress PeerAddress::Of(const sockaddr_storage& address) {
  switch (address.ss_family) {
    case AF_INET:
      return Ipv4(ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr));
    case AF_INET6: {
      const in6_addr& ipv6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
      if (IN6_IS_ADDR_V4MAPPED(&ipv6)) return Ipv4(ntohl(MappedIpv4(ipv6).s_addr));
      uint64_t prefix = 0;
      // The first byte ends up highest: 2001:db8:1:2::7 gives 0x20010db800010002, whatever the
      // machine's byte order.
      for (int i = 0; i < 8; ++i) prefix = prefix << 8 | ipv6.s6_addr[i];
      return Ipv6Network(prefix);
    }
    default:
      return {};
  }
}

std::string PeerAddress::Text() const {
  switch (family_) {
    case Family::kIpv4: {
      in_addr ipv4{};
      ipv4.s_addr = htonl(static_cast<uint32_t>(key_));
      return Ipv4Text(ipv4);
    }
    case Family::kIpv6Network: {
      in6_addr network{};
      // Undoes the packing in Of: byte 0 comes from the shift by 56, byte 7 from the shift by 0.
      // The other eight bytes stay zero, so Ipv6Text cannot mistake the network for a mapped IPv4
      // address.
      for (int i = 0; i < 8; ++i) network.s6_addr[i] = static_cast<uint8_t>(key_ >> (56 - 8 * i));
      return Ipv6Text(network) + "/64";
    }
    case Family::kNone:
      break;
  }
  return "?";
}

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

}  // namespace yoriba
