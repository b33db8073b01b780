// The order of connection attempts and the first-to-connect rule, on the
// loopback addresses; a dead address that drops packets needs a network of
// its own (happy_eyeballs_namespace_test.cpp).

#include "net/happy_eyeballs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/socket_error.h"
#include "net/tcp_client.h"

namespace yoriba {
namespace {

// Turns a literal into a socket address, trying IPv4 first and then IPv6; a literal parses as one
// family only, so the caller names none. Text that is neither records a test failure and comes
// back with no family filled in.
SocketAddress Address(const char* text, uint16_t port = 0) {
  SocketAddress address;
  auto& ipv4 = reinterpret_cast<sockaddr_in&>(address.address);
  auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address.address);
  if (inet_pton(AF_INET, text, &ipv4.sin_addr) == 1) {
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    // Listener hands this size to bind, so it is the length of the family's own structure, not of
    // the whole storage.
    address.size = sizeof ipv4;
  } else if (inet_pton(AF_INET6, text, &ipv6.sin6_addr) == 1) {
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    address.size = sizeof ipv6;
  } else {
    ADD_FAILURE() << "not an address: " << text;
  }
  return address;
}

// Gives the address without its port. A family other than AF_INET is read as IPv6.
std::string Text(const SocketAddress& address) {
  // INET6_ADDRSTRLEN has room for the longest text of either family, and the zeroed buffer leaves
  // an empty string if the conversion fails.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address.address).sin_addr, text, sizeof text);
  } else {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address.address).sin6_addr, text, sizeof text);
  }
  return text;
}

std::vector<std::string> Texts(const std::vector<SocketAddress>& addresses) {
  std::vector<std::string> texts;
  for (const SocketAddress& address : addresses) texts.push_back(Text(address));
  return texts;
}

// Feeds each resolver answer to AlternateFamilies and compares the resulting order as text, so
// ports play no part.
TEST(HappyEyeballsTest, AttemptsAlternateTheFamiliesIpv6First) {
  struct Case {
    const char* name;
    std::vector<const char*> resolved;
    std::vector<std::string> attempts;
  };
  const Case cases[] = {
      {"IPv4 first from the resolver", {"192.0.2.1", "2001:db8::1"}, {"2001:db8::1", "192.0.2.1"}},
      {"two of each", {"2001:db8::1", "2001:db8::2", "192.0.2.1", "192.0.2.2"},
       {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"}},
      {"order kept within a family", {"192.0.2.9", "192.0.2.1", "2001:db8::9", "2001:db8::1"},
       {"2001:db8::9", "192.0.2.9", "2001:db8::1", "192.0.2.1"}},
      {"more IPv4", {"192.0.2.1", "192.0.2.2", "192.0.2.3", "2001:db8::1"},
       {"2001:db8::1", "192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"more IPv6", {"2001:db8::1", "2001:db8::2", "192.0.2.1"}, {"2001:db8::1", "192.0.2.1", "2001:db8::2"}},
      {"IPv4 only", {"192.0.2.2", "192.0.2.1"}, {"192.0.2.2", "192.0.2.1"}},
      {"IPv6 only", {"2001:db8::2", "2001:db8::1"}, {"2001:db8::2", "2001:db8::1"}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<SocketAddress> resolved;
    for (const char* text : c.resolved) resolved.push_back(Address(text));
    EXPECT_EQ(Texts(AlternateFamilies(resolved)), c.attempts) << c.name;
  }
}

// A listener at address, port chosen by the system.
class Listener {
 public:
  // Address leaves the port at 0, which lets bind pick a free one.
  explicit Listener(const char* address) {
    SocketAddress bound = Address(address);
    fd_ = socket(bound.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t size = bound.size;
    // The order matters: getsockname writes the chosen port into bound, and there is none to read
    // before bind. Nothing here accepts, because the system completes up to a few handshakes in
    // the backlog by itself.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&bound.address), bound.size) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&bound.address), &size) != 0) {
      ADD_FAILURE() << "cannot listen at " << address;
    }
    port_ = ntohs(reinterpret_cast<sockaddr_in&>(bound.address).sin_port);  // same place in both
  }
  ~Listener() { ::close(fd_); }
  uint16_t Port() const { return port_; }
  void Close() {
    ::close(fd_);
    // With -1 the destructor's close merely fails; the old number could by then belong to another
    // descriptor.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The address of the other end of a connected socket.
std::string PeerOf(int fd) {
  SocketAddress peer;
  // getpeername takes the room available through size and returns the real length in it.
  peer.size = sizeof peer.address;
  getpeername(fd, reinterpret_cast<sockaddr*>(&peer.address), &peer.size);
  return Text(peer);
}

// Checks which address ConnectFirst ended up with by asking the returned socket for its peer.
TEST(HappyEyeballsTest, TheFirstAddressThatAnswersWins) {
  Listener ipv4("127.0.0.1");
  Listener ipv6("::1");
  // Opened only to learn a port that was free a moment ago; once this listener is closed, a
  // connection to that port is refused at once.
  Listener closedIpv6("::1");
  const uint16_t closedPort = closedIpv6.Port();
  closedIpv6.Close();
  struct Case {
    const char* name;
    std::vector<SocketAddress> addresses;
    std::string peer;
  };
  const Case cases[] = {
      {"first answers", {Address("::1", ipv6.Port()), Address("127.0.0.1", ipv4.Port())}, "::1"},
      {"a refused attempt hands over", {Address("::1", closedPort), Address("127.0.0.1", ipv4.Port())},
       "127.0.0.1"},
      {"one address", {Address("127.0.0.1", ipv4.Port())}, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    // The returned descriptor belongs to the caller, so each round closes it.
    const int fd = ConnectFirst(c.addresses);
    EXPECT_EQ(PeerOf(fd), c.peer) << c.name;
    ::close(fd);
  }
}

// Both attempts go to a port just closed, so ConnectFirst has no socket to return and throws. 111
// is ECONNREFUSED on Linux.
TEST(HappyEyeballsTest, WhenNoneAnswersTheLastFailureIsNamed) {
  Listener closed("::1");
  const uint16_t port = closed.Port();
  closed.Close();
  try {
    ::close(ConnectFirst({Address("::1", port), Address("::1", port)}));
    FAIL() << "connected to a closed port";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), "Socket Error # 111\nConnection refused.");
  }
}

TEST(HappyEyeballsTest, TheClientUsesALiteralAsItIs) {
  Listener ipv6("::1");
  Listener ipv4("127.0.0.1");
  struct Case {
    std::string host;
    uint16_t port;
  };
  const Case cases[] = {{"::1", ipv6.Port()},
                        {"0:0:0:0:0:0:0:1", ipv6.Port()},
                        {"127.0.0.1", ipv4.Port()},
                        {"localhost", ipv4.Port()},
                        {"LOCALHOST", ipv4.Port()}};
  for (const Case& c : cases) {
    // A new client for each row; its destructor closes the connection.
    TcpClient client;
    client.Host = c.host;
    client.Port = c.port;
    EXPECT_NO_THROW(client.Connect()) << c.host;
    EXPECT_TRUE(client.Connected()) << c.host;
  }
  // The brackets belong to the token, not to the address.
  TcpClient bracketed;
  bracketed.Host = "[::1]";
  bracketed.Port = ipv6.Port();
  EXPECT_THROW(bracketed.Connect(), SocketError);
}

}  // namespace
}  // namespace yoriba
