#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "net/happy_eyeballs.h"
#include "net/line_io.h"
#include "net/socket_error.h"
#include "net/socket_transport.h"
#include "protocol/line_reader.h"

namespace yoriba {
namespace {

// The addresses to try, in the order of the attempts: the loopback for
// "localhost", a literal address as it is, else every address of the name.
std::vector<SocketAddress> Resolve(const std::string& host, uint16_t port) {
  if (strcasecmp(host.c_str(), "localhost") == 0) {
    SocketAddress loopback;
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(loopback.address);
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ipv4.sin_port = htons(port);
    loopback.size = sizeof ipv4;
    return {loopback};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  const std::string service = std::to_string(port);
  addrinfo* found = nullptr;
  // A literal first, so that no resolver is asked about it.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (error != 0) {
    hints.ai_flags = AI_NUMERICSERV;
    error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (error != 0 || found == nullptr) {
    if (found != nullptr) freeaddrinfo(found);
    throw SocketError("Host not found: \"" + host + "\"\n" +
                      (error != 0 ? gai_strerror(error) : "No address") + ".");
  }
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
    address.size = entry->ai_addrlen;
    addresses.push_back(address);
  }
  freeaddrinfo(found);
  return AlternateFamilies(addresses);
}

}  // namespace

struct TcpClient::Impl {
  int fd = -1;
  std::unique_ptr<Transport> transport;  // while connected: the socket, or TLS over it
  LineReader reader;
  // A complete line taken out of the reader while looking whether one is
  // left; the next ReadLine gives it first.
  std::optional<std::string> pendingLine;
  bool ended = false;  // the host closed the connection, or it broke
  int endError = 0;    // errno of a broken connection, 0 for an orderly close

  void Open(int socketFd) {
    fd = socketFd;
    transport = std::make_unique<SocketTransport>(fd);
    reader.Clear();
    pendingLine.reset();
    ended = false;
    endError = 0;
  }

  void CloseSocket() {
    if (fd < 0) return;
    transport->Shutdown();
    transport.reset();
    ::close(fd);
    fd = -1;
  }

  bool HasCompleteLine() {
    if (pendingLine) return true;
    std::string line;
    if (reader.Next(line) != LineReader::Status::kLine) return false;
    pendingLine = std::move(line);
    return true;
  }

  void NoteReceive(ReceiveResult result) {
    if (result == ReceiveResult::kData) return;
    ended = true;
    endError = result == ReceiveResult::kFailed ? errno : 0;
  }

  void Receive() {
    NoteReceive(ReceiveInto(*transport, reader, true));
  }

  // Takes what has already arrived, without waiting, to notice a close.
  void Peek() {
    if (ended || reader.Space() == 0) return;
    pollfd readable{fd, POLLIN, 0};
    if (transport->HasPending() || poll(&readable, 1, 0) > 0) Receive();
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}

TcpClient::~TcpClient() { impl_->CloseSocket(); }

void TcpClient::Connect() {
  if (impl_->fd >= 0) throw SocketError("Already connected.");
  if (Port < 0 || Port > 65535) {
    throw SocketError("Port " + std::to_string(Port) + " is not between 0 and 65535.");
  }
  const int fd = ConnectFirst(Resolve(Host, static_cast<uint16_t>(Port)));
  impl_->Open(fd);
  if (Secure) {
    try {
      impl_->transport = Secure(fd);
    } catch (...) {
      impl_->CloseSocket();
      throw;
    }
  }
  if (OnConnected) {
    try {
      OnConnected();
    } catch (...) {
      impl_->CloseSocket();
      throw;
    }
  }
}

bool TcpClient::Connected() {
  if (impl_->fd < 0) return false;
  if (impl_->HasCompleteLine()) return true;
  impl_->Peek();
  if (!impl_->ended || impl_->HasCompleteLine()) return true;
  impl_->CloseSocket();
  try {
    if (OnDisconnected) OnDisconnected();
  } catch (...) {
    // This test never fails; the connection is closed either way.
  }
  return false;
}

ConnectionEnds TcpClient::Ends() const { return impl_->fd < 0 ? ConnectionEnds{} : GuestSideEnds(impl_->fd); }

void TcpClient::Disconnect() {
  if (impl_->fd < 0) return;
  impl_->CloseSocket();
  if (OnDisconnected) OnDisconnected();
}

std::optional<std::string> TcpClient::ReadLine(int timeoutMs) {
  Impl& impl = *impl_;
  if (impl.fd < 0) throw SocketError("Not Connected.");
  for (;;) {
    if (impl.pendingLine) {
      std::string line = std::move(*impl.pendingLine);
      impl.pendingLine.reset();
      return line;
    }
    std::string line;
    switch (impl.reader.Next(line)) {
      case LineReader::Status::kLine:
        return line;
      case LineReader::Status::kTooLong:
        // Dropped so that the next read goes on with the following line.
        impl.reader.SkipLine();
        throw SocketError("Max line length exceeded.");
      case LineReader::Status::kNeedMore:
        break;
    }
    if (impl.ended) {
      const int error = impl.endError;
      Disconnect();
      if (error != 0) throw SocketErrorFromErrno(error);
      throw SocketError("Connection Closed Gracefully.");
    }
    if (impl.transport->HasPending()) {
      impl.Receive();
      continue;
    }
    pollfd readable{impl.fd, POLLIN, 0};
    const int ready = poll(&readable, 1, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      impl.ended = true;
      impl.endError = errno;
      continue;
    }
    if (ready == 0) return std::nullopt;
    if (ready > 0) impl.Receive();
  }
}

void TcpClient::WriteLine(std::string_view text) {
  if (impl_->fd < 0) throw SocketError("Not Connected.");
  const int error = SendLine(*impl_->transport, impl_->fd, text);
  if (error != 0) throw SocketErrorFromErrno(error);
}

}  // namespace yoriba
