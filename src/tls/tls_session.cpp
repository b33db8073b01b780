#include "tls/tls_session.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "tls/fingerprint.h"

namespace yoriba {
namespace {

// ﾌｼｱﾅｻﾝの鍵とﾎｽﾄの鍵が違います
constexpr std::string_view kKeyMismatchText =
    "\xcc\xbc\xb1\xc5\xbb\xdd\x82\xcc\x8c\xae\x82\xc6\xce\xbd\xc4\x82\xcc\x8c\xae\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7";

// One TLS record's worth of plain bytes per send: partial writes return
// after each record, and the next send gathers again from what is unsent.
constexpr size_t kBytesPerSend = 16 * 1024;

void MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    throw TlsError(std::string("Could not set up the socket: ") + std::strerror(errno));
  }
}

// Waits for events on fd until deadline; false when it passed.
bool Await(int fd, short events, const TlsDeadline& deadline) {
  for (;;) {
    int waitMs = -1;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      waitMs = static_cast<int>(std::min<long long>(left, 60000));
    }
    pollfd ready{fd, events, 0};
    const int count = poll(&ready, 1, waitMs);
    if (count > 0 || (count < 0 && errno != EINTR)) return true;  // the next call tells which
    if (count == 0 && !deadline) continue;
  }
}

void SetTls13Only(SSL_CTX* context) {
  SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION);
  // A guest or host that vanishes without a goodbye ends like a plain
  // connection that closes.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_TICKET);
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

class TlsTransport : public Transport {
 public:
  TlsTransport(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  ~TlsTransport() override { SSL_free(ssl_); }

  ssize_t Send(const iovec* parts, size_t count) override {
    std::lock_guard lock(lock_);
    gathered_.clear();
    for (size_t i = 0; i < count && gathered_.size() < kBytesPerSend; ++i) {
      const size_t take = std::min(parts[i].iov_len, kBytesPerSend - gathered_.size());
      gathered_.append(static_cast<const char*>(parts[i].iov_base), take);
    }
    size_t written = 0;
    const int result = SSL_write_ex(ssl_, gathered_.data(), gathered_.size(), &written);
    if (result == 1) return static_cast<ssize_t>(written);
    switch (SSL_get_error(ssl_, result)) {
      case SSL_ERROR_WANT_WRITE:
      case SSL_ERROR_WANT_READ:
        errno = EAGAIN;
        break;
      default:
        if (errno == 0 || errno == EAGAIN) errno = EPIPE;
        break;
    }
    ERR_clear_error();
    return -1;
  }

  ssize_t Receive(char* buffer, size_t size, bool dontWait) override {
    for (;;) {
      short wanted = POLLIN;
      {
        std::lock_guard lock(lock_);
        size_t received = 0;
        errno = 0;
        const int result = SSL_read_ex(ssl_, buffer, size, &received);
        if (result == 1) return static_cast<ssize_t>(received);
        const int error = SSL_get_error(ssl_, result);
        const int systemError = errno;
        ERR_clear_error();
        switch (error) {
          case SSL_ERROR_ZERO_RETURN:
            return 0;
          case SSL_ERROR_WANT_READ:
            break;
          case SSL_ERROR_WANT_WRITE:
            wanted = POLLOUT;
            break;
          case SSL_ERROR_SYSCALL:
            errno = systemError != 0 ? systemError : ECONNRESET;
            return -1;
          default:
            errno = EPROTO;
            return -1;
        }
      }
      if (dontWait) {
        errno = EAGAIN;
        return -1;
      }
      // Waits without the lock, so that the writer goes on meanwhile.
      pollfd ready{fd_, wanted, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
    }
  }

  bool HasPending() override {
    std::lock_guard lock(lock_);
    return SSL_pending(ssl_) > 0;
  }

  void Shutdown() override {
    std::lock_guard lock(lock_);
    if (shutDown_) return;
    shutDown_ = true;
    SSL_shutdown(ssl_);  // the socket is non-blocking: sent if it fits, else not
    ERR_clear_error();
  }

 private:
  std::mutex lock_;  // one thread at a time in the session
  SSL* const ssl_;
  const int fd_;
  std::string gathered_;  // the writer's, under the lock
  bool shutDown_ = false;
};

// Runs the handshake to its end; throws TlsError with what went wrong.
void Handshake(SSL* ssl, int fd, const TlsDeadline& deadline) {
  for (;;) {
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl);
    if (result == 1) return;
    short wanted = 0;
    switch (SSL_get_error(ssl, result)) {
      case SSL_ERROR_WANT_READ: wanted = POLLIN; break;
      case SSL_ERROR_WANT_WRITE: wanted = POLLOUT; break;
      default: throw TlsError(WithOpenSslReason("TLS handshake failed"));
    }
    if (!Await(fd, wanted, deadline)) throw TlsError("TLS handshake timed out");
  }
}

// Index of the expected fingerprint in each guest session's data.
int FingerprintIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The guest's only check of the host's certificate chain: its first
// certificate's key is the one the token pins. Nothing else about it
// (issuer, dates, names) means anything here.
int CheckPinnedKey(X509_STORE_CTX* store, void*) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  const auto* expected = static_cast<const std::string*>(SSL_get_ex_data(ssl, FingerprintIndex()));
  X509* presented = X509_STORE_CTX_get0_cert(store);
  if (expected != nullptr && presented != nullptr && KeyFingerprint(presented) == *expected) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return 0;
}

SSL_CTX* GuestContext() {
  static SSL_CTX* const context = [] {
    SSL_CTX* made = SSL_CTX_new(TLS_client_method());
    if (made == nullptr) return made;
    SetTls13Only(made);
    SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(made, CheckPinnedKey, nullptr);
    return made;
  }();
  return context;
}

}  // namespace

KeyMismatch::KeyMismatch() : TlsError(std::string(kKeyMismatchText)) {}

TlsHost::TlsHost(const HostKey& key) : context_(SSL_CTX_new(TLS_server_method())) {
  if (context_ == nullptr) throw TlsError(WithOpenSslReason("Could not set up TLS"));
  SetTls13Only(context_);
  if (SSL_CTX_use_certificate(context_, key.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context_, key.key.get()) != 1) {
    SSL_CTX_free(context_);
    throw TlsError(WithOpenSslReason("Could not use the host key"));
  }
}

TlsHost::~TlsHost() { SSL_CTX_free(context_); }

std::unique_ptr<Transport> TlsHost::Accept(int fd, TlsDeadline deadline) const {
  MakeNonBlocking(fd);
  SSL* ssl = SSL_new(context_);
  if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
    SSL_free(ssl);
    throw TlsError(WithOpenSslReason("Could not set up TLS"));
  }
  auto transport = std::make_unique<TlsTransport>(ssl, fd);
  SSL_set_accept_state(ssl);
  Handshake(ssl, fd, deadline);
  return transport;
}

std::unique_ptr<Transport> ConnectSecurely(int fd, const std::string& fingerprint, TlsDeadline deadline) {
  SSL_CTX* context = GuestContext();
  if (context == nullptr) throw TlsError(WithOpenSslReason("Could not set up TLS"));
  MakeNonBlocking(fd);
  SSL* ssl = SSL_new(context);
  if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
    SSL_free(ssl);
    throw TlsError(WithOpenSslReason("Could not set up TLS"));
  }
  auto transport = std::make_unique<TlsTransport>(ssl, fd);
  SSL_set_ex_data(ssl, FingerprintIndex(), const_cast<std::string*>(&fingerprint));
  SSL_set_connect_state(ssl);
  try {
    Handshake(ssl, fd, deadline);
  } catch (const TlsError&) {
    if (SSL_get_verify_result(ssl) == X509_V_ERR_CERT_REJECTED) throw KeyMismatch();
    throw;
  }
  SSL_set_ex_data(ssl, FingerprintIndex(), nullptr);
  return transport;
}

}  // namespace yoriba
