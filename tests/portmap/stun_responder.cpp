// A STUN binding responder for the router rig: answers every binding request
// with the address and port it came from, so that the router learns the
// outside address the rest of the rig reaches it at. It answers from the
// address it listens on, whatever the request asks to change, which the
// router reads as a NAT without filtering.
//
// Usage: stun_responder ADDRESS PORT   (runs until killed)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kBindingRequest = 0x0001;
constexpr uint16_t kBindingResponse = 0x0101;
constexpr uint16_t kMappedAddress = 0x0001;
constexpr uint16_t kXorMappedAddress = 0x0020;
constexpr uint16_t kOtherAddress = 0x802c;
constexpr uint32_t kMagicCookie = 0x2112A442;
constexpr size_t kHeaderSize = 20;

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// An IPv4 address attribute; port and address in host order.
void PutAddress(std::vector<uint8_t>& out, uint16_t type, uint16_t port, uint32_t address) {
  Put16(out, type);
  Put16(out, 8);
  out.push_back(0);
  out.push_back(1);  // IPv4
  Put16(out, port);
  Put16(out, static_cast<uint16_t>(address >> 16));
  Put16(out, static_cast<uint16_t>(address));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ADDRESS PORT\n", argv[0]);
    return 2;
  }
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
  if (inet_pton(AF_INET, argv[1], &own.sin_addr) != 1) {
    std::fprintf(stderr, "stun_responder: bad address %s\n", argv[1]);
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
    std::perror("stun_responder: bind");
    return 1;
  }
  uint8_t request[1500];
  for (;;) {
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t size =
        recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < static_cast<ssize_t>(kHeaderSize)) continue;
    if (((request[0] << 8) | request[1]) != kBindingRequest) continue;

    const uint16_t port = ntohs(from.sin_port);
    const uint32_t address = ntohl(from.sin_addr.s_addr);
    std::vector<uint8_t> response;
    Put16(response, kBindingResponse);
    Put16(response, 0);  // length, filled below
    response.insert(response.end(), request + 4, request + kHeaderSize);  // cookie and transaction
    PutAddress(response, kMappedAddress, port, address);
    PutAddress(response, kXorMappedAddress, port ^ static_cast<uint16_t>(kMagicCookie >> 16),
               address ^ kMagicCookie);
    PutAddress(response, kOtherAddress, ntohs(own.sin_port), ntohl(own.sin_addr.s_addr));
    const size_t length = response.size() - kHeaderSize;
    response[2] = static_cast<uint8_t>(length >> 8);
    response[3] = static_cast<uint8_t>(length);
    sendto(fd, response.data(), response.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
  }
}
