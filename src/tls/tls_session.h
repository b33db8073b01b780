#pragma once

// TLS 1.3 sessions over a connected socket, host and guest side. The guest
// trusts no authority and asks nobody: it accepts the host exactly when the
// host key's fingerprint is the one its token pins, and learns that inside
// the handshake, before it has sent a byte of its own.

#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/transport.h"
#include "tls/host_key.h"
#include "tls/tls_error.h"

namespace yoriba {

// The host key differs from the one the token pins. Its message is
// "ﾌｼｱﾅｻﾝの鍵とﾎｽﾄの鍵が違います" (Shift-JIS).
class KeyMismatch : public TlsError {
 public:
  KeyMismatch();
};

// The host answered the handshake with a line of its own in place of a TLS
// record: a room that refuses the guest (banned, full, too many from its
// address) writes its refusal line before any TLS, and a room without TLS
// greets at once. Holds the line as received, without its line break.
class LineInsteadOfTls : public TlsError {
 public:
  explicit LineInsteadOfTls(std::string line);
  const std::string& Line() const { return line_; }

 private:
  std::string line_;
};

using TlsDeadline = std::optional<std::chrono::steady_clock::time_point>;

// The host's side: one context with the host key, shared by every
// connection's thread.
class TlsHost {
 public:
  explicit TlsHost(const HostKey& key);  // throws TlsError
  ~TlsHost();
  TlsHost(const TlsHost&) = delete;
  TlsHost& operator=(const TlsHost&) = delete;

  // Serves the handshake on fd, whose first byte is a TLS record's, until
  // deadline (none: as long as the guest takes). Throws TlsError.
  std::unique_ptr<Transport> Accept(int fd, TlsDeadline deadline) const;

 private:
  SSL_CTX* context_;
};

// The guest's side on a connected fd: handshakes and checks the host's key
// against fingerprint. Throws KeyMismatch, LineInsteadOfTls, or TlsError
// for any other failure.
std::unique_ptr<Transport> ConnectSecurely(int fd, const std::string& fingerprint, TlsDeadline deadline);

}  // namespace yoriba
