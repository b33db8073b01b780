#pragma once

// The address a guest connects from, as the host counts guests: a value
// that compares and orders. An IPv4 address is counted whole; the key
// leaves room for another family to be counted by a prefix of its own.

#include <compare>
#include <cstdint>
#include <string>

namespace yoriba {

class PeerAddress {
 public:
  PeerAddress() = default;
  // hostOrder: the address as a number, 127.0.0.1 = 0x7F000001.
  static PeerAddress Ipv4(uint32_t hostOrder) { return PeerAddress(Family::kIpv4, hostOrder); }

  // Dotted decimal, as the operator reads it.
  std::string Text() const;

  friend auto operator<=>(const PeerAddress&, const PeerAddress&) = default;
  friend bool operator==(const PeerAddress&, const PeerAddress&) = default;

 private:
  enum class Family : uint8_t { kNone, kIpv4 };
  PeerAddress(Family family, uint64_t key) : family_(family), key_(key) {}

  Family family_ = Family::kNone;
  uint64_t key_ = 0;
};

}  // namespace yoriba
