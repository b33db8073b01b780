/*
 * Makes the pair with a listener of its own that lives just long enough to accept one connection.
 */
#include "support/socket_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace yoriba::test {

std::pair<int, int> ConnectedPair() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(listen(listener, 1), 0);
  // The bind asked for port 0; this writes the port picked into address, where connect finds it.
  EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int guest = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Connecting before accepting works on one thread, because the kernel completes the connection
  // in the listener's backlog.
  EXPECT_EQ(connect(guest, reinterpret_cast<sockaddr*>(&address), size), 0);
  const int host = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return {host, guest};
}

}  // namespace yoriba::test
