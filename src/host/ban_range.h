#pragma once

// A range of addresses the host refuses: an IPv4 or IPv6 network given by
// its leading bits. A bare IPv6 address stands for its /64, the network a
// home or a machine is given and takes any address of; write /128 for one
// address. An IPv4 range also covers the IPv4-mapped form (::ffff:a.b.c.d)
// in which a dual-stack listener sees IPv4 peers, and a range written in
// that form is the IPv4 range it carries.

#include <sys/socket.h>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

class BanRange {
 public:
  // A peer's address as ranges see it: an IPv4-mapped address is IPv4.
  struct Address {
    bool ipv6 = false;
    std::array<uint8_t, 16> bytes{};  // the first 4 for IPv4
    friend auto operator<=>(const Address&, const Address&) = default;
  };

  // "192.0.2.7", "192.0.2.0/24", "2001:db8::7" (its /64), "2001:db8::/48",
  // "2001:db8::7/128", "::ffff:192.0.2.0/120" (192.0.2.0/24). Bits past the
  // prefix are ignored. Nothing for any other text (blanks included), and
  // for a mapped address whose prefix reaches into the bits before the
  // IPv4 address: such a range would be neither an IPv4 range nor what
  // its writer meant.
  static std::optional<BanRange> Parse(std::string_view text);
  // What a ban of one peer refuses: its IPv4 address, or the /64 of its IPv6
  // address. Nothing for a family that is neither.
  static std::optional<BanRange> Of(const sockaddr_storage& peer);
  // Nothing for a family that is neither IPv4 nor IPv6.
  static std::optional<Address> AddressOf(const sockaddr_storage& peer);

  bool Contains(const sockaddr_storage& peer) const;
  bool Contains(const Address& address) const;
  // The range's lowest address.
  Address First() const { return {ipv6_, bytes_}; }
  int PrefixLength() const { return prefixLength_; }
  // "192.0.2.0/24", "2001:db8::/64".
  std::string Text() const;

  friend bool operator==(const BanRange&, const BanRange&) = default;

 private:
  BanRange(bool ipv6, const std::array<uint8_t, 16>& bytes, int prefixLength);

  bool ipv6_ = false;
  std::array<uint8_t, 16> bytes_{};  // network bytes, the first 4 for IPv4; bits past the prefix zero
  int prefixLength_ = 0;
};

}  // namespace yoriba
