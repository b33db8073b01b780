#pragma once

// The socket itself as a transport: the bytes go to it and come from it as
// they are. Every connection starts with one; TLS (or another framing)
// takes its place once the first bytes say so.

#include "net/transport.h"

namespace yoriba {

class SocketTransport : public Transport {
 public:
  explicit SocketTransport(int fd) : fd_(fd) {}

  ssize_t Send(const iovec* parts, size_t count) override;
  ssize_t Receive(char* buffer, size_t size, bool dontWait) override;
  // The system holds what arrived; nothing is kept here.
  bool HasPending() override { return false; }
  // A plain connection has no goodbye of its own: closing the socket is it.
  void Shutdown() override {}

 private:
  const int fd_;  // not owned
};

}  // namespace yoriba
