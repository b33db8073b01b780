#pragma once

// A stand-in host for guest tests: a real listening socket on 127.0.0.1 at
// a port the system picks, serving one guest connection. Every wait is
// bounded so that a fault fails the test instead of hanging it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yoriba::testing {

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  uint16_t Port() const { return port_; }

  // Accepts the next guest; false when none came in time.
  bool Accept(int timeoutMs = 3000);

  // The next raw line from the guest without CR LF; nothing when no whole
  // line came in time or the guest closed the connection.
  std::optional<std::string> ReadRawLine(int timeoutMs = 3000);
  // The next line decoded; nothing as above (or when it does not decode).
  std::optional<std::string> ReadLine(int timeoutMs = 3000);
  // True when nothing at all arrives within waitMs.
  bool Silent(int waitMs = 200);

  // Blocks until the bytes are handed over: a burst the guest reads later
  // must fit the buffers of the two sockets.
  void SendRaw(std::string_view bytes);
  // Encodes text and sends it as one chat line.
  void SendLine(std::string_view text);

  // Orderly close of the guest connection.
  void Close();
  // Aborts the guest connection: the guest sees a reset.
  void Reset();

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
  std::string buffer_;
};

}  // namespace yoriba::testing
