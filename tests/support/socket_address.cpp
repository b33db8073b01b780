/*
 * Turns an address literal into a socket address by trying IPv4 first and then IPv6, and gives the
 * length that bind and connect need for the family found.
 */
#include "support/socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <stdexcept>
#include <string>

namespace yoriba::test {

sockaddr_storage SocketAddress(const char* address, uint16_t port) {
  sockaddr_storage storage{};
  // Both are views of the same zeroed storage; the family set below tells which one holds.
  auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
  auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
  if (inet_pton(AF_INET, address, &ipv4.sin_addr) == 1) {
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
  } else if (inet_pton(AF_INET6, address, &ipv6.sin6_addr) == 1) {
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
  } else {
    throw std::runtime_error(std::string("bad address ") + address);
  }
  return storage;
}

socklen_t SizeOf(const sockaddr_storage& address) {
  // Whatever is not AF_INET is sized as IPv6, so this suits addresses that SocketAddress made.
  return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

}  // namespace yoriba::test
