#include "support/fake_host.h"

#include <sys/socket.h>

#include <stdexcept>
#include <string>

#include "codec/base64.h"

namespace yoriba::test {

void FakeHost::Accepted(int connection) {
  // Room for a burst of lines that the guest reads only after SendRaw has
  // returned; the kernel caps the size at its own maximum.
  const int sendBuffer = 4 << 20;
  setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
}

void FakeHost::SendRaw(std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(Connection(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send");
    sent += static_cast<size_t>(n);
  }
}

void FakeHost::SendLine(std::string_view text) { SendRaw(EncodeString(text) + "\r\n"); }

}  // namespace yoriba::test
