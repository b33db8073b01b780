/*
 * Turns peers and written ranges into one form, a family flag and 16 bytes, so that matching is a
 * mask and a comparison. Parse and Of both build through the private constructor, which clears the
 * bits past the prefix; Contains masks the peer the same way. IPv4-mapped addresses become IPv4 on
 * both paths, or a ban in one form would miss a peer seen in the other.
 */
#include "host/ban_range.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

namespace yoriba {
namespace {

constexpr int kIpv6NetworkBits = 64;

// Keeps the first prefixLength bits of bytes and zeroes the rest.
std::array<uint8_t, 16> Masked(std::array<uint8_t, 16> bytes, int prefixLength) {
  for (int i = 0; i < 16; ++i) {
    // Prefix bits left for byte i. For /20 they are 20, 12, 4 and -4: bytes 0 and 1 stay whole,
    // byte 2 is masked with 0xF0, byte 3 and later become zero.
    const int kept = prefixLength - 8 * i;
    if (kept >= 8) continue;
    bytes[i] = kept <= 0 ? 0 : static_cast<uint8_t>(bytes[i] & (0xFF << (8 - kept)));
  }
  return bytes;
}

// A prefix length of decimal digits only, up to maximum.
std::optional<int> ParsePrefixLength(std::string_view text, int maximum) {
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.size() > 3 || error != std::errc() || stop != end || text.front() == '+' ||
      value < 0 || value > maximum) {
    return std::nullopt;
  }
  return value;
}

// The 96 bits before the IPv4 address in its mapped form.
constexpr int kMappedPrefixBits = 96;

// ::ffff:a.b.c.d: ten zero bytes, two 0xFF bytes, the IPv4 address. Read
// byte by byte: the array is not aligned as an in6_addr must be.
bool IsMapped(const std::array<uint8_t, 16>& bytes) {
  for (size_t i = 0; i < 10; ++i) {
    if (bytes[i] != 0) return false;
  }
  return bytes[10] == 0xFF && bytes[11] == 0xFF;
}

// The IPv4 address a mapped address carries, in the first 4 bytes.
std::array<uint8_t, 16> Unmapped(const std::array<uint8_t, 16>& bytes) {
  std::array<uint8_t, 16> ipv4{};
  std::memcpy(ipv4.data(), &bytes[12], 4);
  return ipv4;
}

}  // namespace

std::optional<BanRange::Address> BanRange::AddressOf(const sockaddr_storage& peer) {
  Address result;
  switch (peer.ss_family) {
    case AF_INET:
      // The other 12 bytes stay zero, as Contains compares all 16.
      std::memcpy(result.bytes.data(), &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, 4);
      return result;
    case AF_INET6: {
      std::memcpy(result.bytes.data(), reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr.s6_addr, 16);
      if (IsMapped(result.bytes)) {
        result.bytes = Unmapped(result.bytes);
      } else {
        result.ipv6 = true;
      }
      return result;
    }
    default:
      return std::nullopt;
  }
}

BanRange::BanRange(bool ipv6, const std::array<uint8_t, 16>& bytes, int prefixLength)
    : ipv6_(ipv6), bytes_(Masked(bytes, prefixLength)), prefixLength_(prefixLength) {}

std::optional<BanRange> BanRange::Parse(std::string_view text) {
  const size_t slash = text.find('/');
  // inet_pton needs a terminated string, which a view does not promise. Without a slash, substr
  // takes the whole text.
  const std::string address(text.substr(0, slash));
  std::array<uint8_t, 16> bytes{};
  bool ipv6;
  if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1) {
    ipv6 = false;
  } else if (inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1) {
    ipv6 = true;
  } else {
    return std::nullopt;
  }
  const bool mapped = ipv6 && IsMapped(bytes);
  if (slash == std::string_view::npos) {
    if (mapped) return BanRange(false, Unmapped(bytes), 32);
    return BanRange(ipv6, bytes, ipv6 ? kIpv6NetworkBits : 32);
  }
  // The limit follows the written form, so a mapped address may have up to 128 here and is reduced
  // below.
  const std::optional<int> prefixLength = ParsePrefixLength(text.substr(slash + 1), ipv6 ? 128 : 32);
  if (!prefixLength) return std::nullopt;
  if (mapped) {
    if (*prefixLength < kMappedPrefixBits) return std::nullopt;
    // /120 leaves 120 - 96 = 24 bits of the IPv4 address; /96 leaves 0, which holds every IPv4
    // address.
    return BanRange(false, Unmapped(bytes), *prefixLength - kMappedPrefixBits);
  }
  return BanRange(ipv6, bytes, *prefixLength);
}

std::optional<BanRange> BanRange::Of(const sockaddr_storage& peer) {
  const std::optional<Address> address = AddressOf(peer);
  if (!address) return std::nullopt;
  return BanRange(address->ipv6, address->bytes, address->ipv6 ? kIpv6NetworkBits : 32);
}

bool BanRange::Contains(const sockaddr_storage& peer) const {
  const std::optional<Address> address = AddressOf(peer);
  return address && Contains(*address);
}

bool BanRange::Contains(const Address& address) const {
  // The family is compared first: a /0 masks everything to zero and would otherwise hold peers of
  // the other family too.
  return address.ipv6 == ipv6_ && Masked(address.bytes, prefixLength_) == bytes_;
}

std::string BanRange::Text() const {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(ipv6_ ? AF_INET6 : AF_INET, bytes_.data(), text, sizeof text);
  return std::string(text) + "/" + std::to_string(prefixLength_);
}

}  // namespace yoriba
