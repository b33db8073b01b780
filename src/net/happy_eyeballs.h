#pragma once

// Connecting to a host that has several addresses without waiting on a dead
// one, as RFC 8305 ("Happy Eyeballs") does it: the addresses are tried IPv6
// and IPv4 alternately, IPv6 first, each family in the resolver's order; the
// next attempt starts 250 ms after the one before unless that one has
// connected, or at once when it has failed; the first to connect wins and
// the others are closed. No attempt has a time limit beyond the system's.

#include <sys/socket.h>

#include <chrono>
#include <vector>

namespace yoriba {

struct SocketAddress {
  sockaddr_storage address{};
  socklen_t size = 0;
};

inline constexpr std::chrono::milliseconds kConnectionAttemptDelay{250};

// The order of the attempts: IPv6 first, then the families alternating,
// each in the order given; addresses of other families go last.
std::vector<SocketAddress> AlternateFamilies(const std::vector<SocketAddress>& resolved);

// The connected socket (blocking, close-on-exec) of the first address that
// answers, trying them in the order given with attemptDelay between
// attempts. Throws SocketError naming the last failure when none connects.
int ConnectFirst(const std::vector<SocketAddress>& addresses,
                 std::chrono::milliseconds attemptDelay = kConnectionAttemptDelay);

}  // namespace yoriba
