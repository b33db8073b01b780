#pragma once

// How the host writes and counts the address a guest connects from. A
// dual-stack listener sees IPv4 guests as IPv4-mapped IPv6 addresses
// (::ffff:a.b.c.d); they are written and counted as the IPv4 addresses they
// are. An IPv6 peer is counted by its /64, the one network a home or a
// machine is given, since it may take any address of it for each
// connection.

#include <sys/socket.h>

#include <compare>
#include <cstdint>
#include <string>

namespace yoriba {

// The unit the per-address limits count: an IPv4 address, or an IPv6 /64.
// A value that compares and orders.
class PeerAddress {
 public:
  PeerAddress() = default;
  // hostOrder: the address as a number, 127.0.0.1 = 0x7F000001.
  static PeerAddress Ipv4(uint32_t hostOrder) { return PeerAddress(Family::kIpv4, hostOrder); }
  // prefix: the first 64 bits of the address as a number.
  static PeerAddress Ipv6Network(uint64_t prefix) { return PeerAddress(Family::kIpv6Network, prefix); }
  // The counted unit of a peer's socket address; the empty value for a
  // family that is neither IPv4 nor IPv6.
  static PeerAddress Of(const sockaddr_storage& address);

  // "192.0.2.7" or "2001:db8:1:2::/64", as the operator reads it.
  std::string Text() const;

  friend auto operator<=>(const PeerAddress&, const PeerAddress&) = default;
  friend bool operator==(const PeerAddress&, const PeerAddress&) = default;

 private:
  enum class Family : uint8_t { kNone, kIpv4, kIpv6Network };
  PeerAddress(Family family, uint64_t key) : family_(family), key_(key) {}

  Family family_ = Family::kNone;
  uint64_t key_ = 0;
};

// The peer's own address: "192.0.2.7" or "2001:db8::7"; empty for a family
// that is neither.
std::string PeerAddressText(const sockaddr_storage& address);

}  // namespace yoriba
