#pragma once

// The two ends of one TCP connection, as the system names them. On one
// machine a live connection is the only one with its pair of ends, so the
// guest's view of them (its own end, the room's end) tells the room which
// of its connections that guest is, where an address alone would not: every
// window on the machine shares the address.

#include <sys/socket.h>

namespace yoriba {

struct ConnectionEnds {
  sockaddr_storage guest{};  // the connecting side's address and port
  sockaddr_storage room{};   // the listening side's
};

// The ends of a connected socket seen from the guest's side, or from the
// room's; AF_UNSPEC where the system cannot tell.
ConnectionEnds GuestSideEnds(int fd);
ConnectionEnds RoomSideEnds(int fd);

// The same address and port; an IPv4-mapped IPv6 address (a dual-stack
// listener's view of an IPv4 guest) is the IPv4 address it maps. Never
// true for an end the system could not tell.
bool SameEnd(const sockaddr_storage& one, const sockaddr_storage& other);
bool SameConnection(const ConnectionEnds& one, const ConnectionEnds& other);

}  // namespace yoriba
