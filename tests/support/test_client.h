#pragma once

// A blocking guest for tests: one real socket to 127.0.0.1, raw bytes
// or encoded lines out, lines in, every wait bounded by a deadline so that a
// fault fails the test instead of hanging it. Lines are cut by TakeLine
// (support/line_cut.h), independently of the program's line reader. Plain
// unless it is told to speak TLS, as the program's own guest does.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/bounded_wait.h"

namespace yoriba {
class Transport;
}

namespace yoriba::test {

class TestClient {
 public:
  // Connects to 127.0.0.1:port; throws std::runtime_error on failure. A
  // receiveBuffer > 0 shrinks SO_RCVBUF first, so that a client that does
  // not read fills the host's writes quickly.
  explicit TestClient(uint16_t port, int receiveBuffer = 0);
  // Connects to address (an IPv4 or IPv6 literal):port instead, from the
  // calling thread's network namespace.
  TestClient(const char* address, uint16_t port);
  // Connects to 127.0.0.1:port from the loopback address from (dotted
  // IPv4, 127.0.0.2 and so on), standing for another machine.
  struct From {
    const char* address;
  };
  TestClient(From from, uint16_t port);
  // Connects to address:port from the local address from, of the same
  // family: another machine on an IPv6 network of a test's own namespace.
  TestClient(From from, const char* address, uint16_t port);
  // Connects to 127.0.0.1:port and speaks TLS, pinned to the host key's
  // fingerprint; throws when the handshake fails.
  struct Tls {
    std::string fingerprint;
  };
  TestClient(const Tls& tls, uint16_t port);
  ~TestClient();  // orderly close
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  // Sends the bytes whole; throws std::runtime_error on failure or after wait.
  void SendRaw(std::string_view bytes, std::chrono::milliseconds wait = kWait);
  // Sends EncodeString(text) and CR LF.
  void SendLine(std::string_view text, std::chrono::milliseconds wait = kWait);

  // The next line's bytes, without its LF and one CR before it. Nothing
  // when no complete line arrived within wait or the connection ended
  // first (Closed() tells which).
  std::optional<std::string> ReadRawLine(std::chrono::milliseconds wait = kWait);
  // The next line decoded with DecodeString (which throws EConvertError
  // for a line that is not Base64).
  std::optional<std::string> ReadLine(std::chrono::milliseconds wait = kWait);

  // True when the other end closed or reset the connection within wait.
  // Lines that arrive before the close are skipped; skipped counts them.
  bool WaitClosed(std::chrono::milliseconds wait = kWait, int* skipped = nullptr);
  // True once a read has seen the end of the connection.
  bool Closed() const { return closed_; }

  // Ends the connection with a reset (SO_LINGER 0) instead of an orderly close.
  void Reset();
  // Orderly close now.
  void Close();

  int Fd() const { return fd_; }

 private:
  void Connect(const sockaddr* to, socklen_t size);
  // Like send and recv without waiting, through the TLS session when there
  // is one.
  ssize_t SendSome(std::string_view bytes);
  ssize_t ReceiveSome(char* buffer, size_t size);

  int fd_ = -1;
  std::unique_ptr<Transport> transport_;  // while it speaks TLS
  std::string received_;  // bytes not yet taken as lines
  bool closed_ = false;
};

// True when a TestClient cannot connect to 127.0.0.1:port.
bool ConnectRefused(uint16_t port);
// True when a TestClient cannot connect to address (IPv4 or IPv6):port.
bool ConnectRefused(const char* address, uint16_t port);

// A port the system picked, for programs that must be given a port number.
// While this lives the port stays bound on every address, IPv4 and IPv6,
// with address reuse and no listener: nothing else on the machine is given
// it (another test's listener or client), a connection to it is refused,
// and a listener that reuses addresses, as the host's does, binds it all
// the same. A port only looked up and let go could be taken again by a test
// running alongside before the host binds it.
class ReservedPort {
 public:
  ReservedPort();  // throws std::runtime_error when no port can be reserved
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  uint16_t Port() const { return port_; }

 protected:
  int fd_ = -1;

 private:
  uint16_t port_ = 0;
};

// A reserved port that is also listened on, taking no connections: any
// other listener's bind fails, address reuse or not. For the "port taken"
// cases.
class HeldPort : public ReservedPort {
 public:
  HeldPort();  // throws std::runtime_error when no port can be held
};

}  // namespace yoriba::test
