/*
 * Reads a connected socket's two addresses into guest and room roles, so that views taken from
 * either side can be compared. Each end is first reduced to 16 address bytes and a port.
 */
#include "net/connection_ends.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace yoriba {
namespace {

// A failed query gives zeroed storage, whose family is AF_UNSPEC, and Plain turns that into
// nothing.
sockaddr_storage Asked(int fd, int (*ask)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage end{};
  socklen_t size = sizeof end;
  if (ask(fd, reinterpret_cast<sockaddr*>(&end), &size) != 0) return {};
  return end;
}

// An end as one comparable form: the 16 bytes of an IPv6 address (an IPv4
// address mapped into them) and the port.
struct PlainEnd {
  uint8_t address[16];
  uint16_t port;
  bool operator==(const PlainEnd& other) const {
    return std::memcmp(address, other.address, sizeof address) == 0 && port == other.port;
  }
};

std::optional<PlainEnd> Plain(const sockaddr_storage& end) {
  PlainEnd plain{};
  if (end.ss_family == AF_INET) {
    sockaddr_in ipv4;
    std::memcpy(&ipv4, &end, sizeof ipv4);
    // The IPv4 address a.b.c.d becomes ten zero bytes, FF FF, then a b c d, as in the mapped IPv6
    // form.
    plain.address[10] = plain.address[11] = 0xFF;
    std::memcpy(plain.address + 12, &ipv4.sin_addr, 4);
    plain.port = ipv4.sin_port;
    return plain;
  }
  if (end.ss_family == AF_INET6) {
    sockaddr_in6 ipv6;
    std::memcpy(&ipv6, &end, sizeof ipv6);
    std::memcpy(plain.address, &ipv6.sin6_addr, sizeof plain.address);
    plain.port = ipv6.sin6_port;
    return plain;
  }
  return std::nullopt;
}

}  // namespace

ConnectionEnds GuestSideEnds(int fd) { return {Asked(fd, getsockname), Asked(fd, getpeername)}; }

ConnectionEnds RoomSideEnds(int fd) { return {Asked(fd, getpeername), Asked(fd, getsockname)}; }

bool SameEnd(const sockaddr_storage& one, const sockaddr_storage& other) {
  const std::optional<PlainEnd> first = Plain(one);
  // Two empty optionals compare equal, so without the check on first two unknown ends would match.
  return first && first == Plain(other);
}

bool SameConnection(const ConnectionEnds& one, const ConnectionEnds& other) {
  return SameEnd(one.guest, other.guest) && SameEnd(one.room, other.room);
}

}  // namespace yoriba
