#pragma once

// IPv4 or IPv6 literals as socket addresses, for the test guests that
// connect from and to addresses of either family.

#include <sys/socket.h>

#include <cstdint>

namespace yoriba::test {

// address (an IPv4 or IPv6 literal) and port; throws std::runtime_error
// for anything else.
sockaddr_storage SocketAddress(const char* address, uint16_t port);
socklen_t SizeOf(const sockaddr_storage& address);

}  // namespace yoriba::test
