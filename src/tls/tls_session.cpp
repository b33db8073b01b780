#include "tls/tls_session.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "net/line_pacer.h"
#include "sync/thread_annotations.h"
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

// The socket under a session, written with MSG_NOSIGNAL: a peer that has
// gone must end its connection, not the process with SIGPIPE, as OpenSSL's
// own socket BIO would.
int SocketWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t sent = send(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<size_t>(size),
                              MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return -1;
  }
}

int SocketRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t received =
        recv(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<size_t>(size), MSG_DONTWAIT);
    if (received >= 0) return static_cast<int>(received);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
    return -1;
  }
}

long SocketControl(BIO* bio, int command, long number, void* pointer) {
  switch (command) {
    case BIO_C_SET_FD:
      BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int*>(pointer))));
      BIO_set_init(bio, 1);
      return 1;
    case BIO_C_GET_FD: {
      const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
      if (pointer != nullptr) *static_cast<int*>(pointer) = fd;
      return fd;
    }
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      (void)number;
      return 0;
  }
}

BIO* SocketBio(int fd) {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                    "yoriba socket");
    if (made == nullptr) return made;
    BIO_meth_set_write(made, SocketWrite);
    BIO_meth_set_read(made, SocketRead);
    BIO_meth_set_ctrl(made, SocketControl);
    return made;
  }();
  if (method == nullptr) return nullptr;
  BIO* bio = BIO_new(method);
  if (bio != nullptr) BIO_set_fd(bio, fd, BIO_NOCLOSE);
  return bio;
}

// A session over fd; throws TlsError when it cannot be made.
SSL* NewSession(SSL_CTX* context, int fd) {
  SSL* ssl = SSL_new(context);
  BIO* bio = ssl != nullptr ? SocketBio(fd) : nullptr;
  if (bio == nullptr) {
    SSL_free(ssl);
    throw TlsError(WithOpenSslReason("Could not set up TLS"));
  }
  SSL_set_bio(ssl, bio, bio);
  return ssl;
}

void SetTls13Only(SSL_CTX* context) {
  SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION);
  // A guest or host that vanishes without a goodbye ends like a plain
  // connection that closes.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // No session tickets: nobody resumes, and a ticket would be one more
  // record that is not a line.
  SSL_CTX_set_num_tickets(context, 0);
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

// After the handshake a peer may send handshake messages of its own
// (KeyUpdate): each costs a key derivation, and asks for one back. One a
// second is plenty for any honest use, after a few at once; beyond that
// the connection ends.
constexpr std::chrono::seconds kPostHandshakeInterval{1};
constexpr int kPostHandshakeBurst = 4;

// What a guest's records cost, kept by OpenSSL's message callback, which
// runs inside the session's calls and so under the transport's lock.
//
// A record's cost is settled when the next one begins: the minimum, less
// the data it gave (a read gives the data of one record at most, and the
// whole record's data comes before the next record's header).
class IncomingRecords {
 public:
  void Begin() {
    overhead_ += unsettled_;
    unsettled_ = kMinimumRecordCost;
  }
  void Gave(size_t data) { unsettled_ -= std::min(unsettled_, data); }
  size_t TakeOverhead() {
    const size_t overhead = overhead_;
    overhead_ = 0;
    return overhead;
  }
  bool Owed() const { return overhead_ > 0; }

  // From now on records and handshake messages are the peer's own: the
  // handshake's are the connection's to pay, not the guest's input.
  void Established() {
    established_ = true;
    overhead_ = 0;
    unsettled_ = 0;
  }
  // True when this one comes too fast.
  bool HandshakeMessage() {
    if (tooFast_ || !established_) return false;
    tooFast_ = postHandshake_.Take(LinePacer::Clock::now()) != LinePacer::Clock::duration::zero();
    return tooFast_;
  }
  bool TooFast() const { return tooFast_; }

  static void Count(int writing, int, int contentType, const void*, size_t, SSL* ssl, void* self) {
    if (writing != 0) return;
    auto* incoming = static_cast<IncomingRecords*>(self);
    if (contentType == SSL3_RT_HEADER) incoming->Begin();
    // The read goes on through whatever OpenSSL holds already, answering
    // each KeyUpdate that asks for one: with the socket shut down the first
    // answer fails and ends it.
    if (contentType == SSL3_RT_HANDSHAKE && incoming->HandshakeMessage()) shutdown(SSL_get_fd(ssl), SHUT_RDWR);
  }

 private:
  size_t overhead_ = 0;
  size_t unsettled_ = 0;  // what the latest record's data has not yet covered
  bool established_ = false;
  LinePacer postHandshake_{kPostHandshakeInterval, kPostHandshakeBurst};
  bool tooFast_ = false;
};

class TlsTransport : public Transport {
 public:
  TlsTransport(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  ~TlsTransport() override { SSL_free(ssl_); }

  // Counts what the peer's records cost (TakeOverheadBytes), and ends the
  // reading when it sends handshake messages too fast. Before the handshake.
  void CountIncoming() EXCLUDES(lock_) {
    MutexLock lock(lock_);
    SSL_set_msg_callback(ssl_, IncomingRecords::Count);
    SSL_set_msg_callback_arg(ssl_, &incoming_);
  }
  void Established() EXCLUDES(lock_) {
    MutexLock lock(lock_);
    incoming_.Established();
  }

  ssize_t Send(const iovec* parts, size_t count) override EXCLUDES(lock_) {
    MutexLock lock(lock_);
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

  ssize_t Receive(char* buffer, size_t size, bool dontWait) override EXCLUDES(lock_) {
    for (;;) {
      short wanted = POLLIN;
      {
        MutexLock lock(lock_);
        size_t received = 0;
        errno = 0;
        const int result = SSL_read_ex(ssl_, buffer, size, &received);
        awaitingSocket_ = result != 1;
        if (incoming_.TooFast()) {
          ERR_clear_error();
          errno = EPROTO;
          return -1;
        }
        if (result == 1) {
          incoming_.Gave(received);
          return static_cast<ssize_t>(received);
        }
        const int error = SSL_get_error(ssl_, result);
        const int systemError = errno;
        ERR_clear_error();
        switch (error) {
          case SSL_ERROR_ZERO_RETURN:
            return 0;
          case SSL_ERROR_WANT_READ:
            // Records that gave nothing are charged before more is read.
            if (incoming_.Owed()) {
              errno = EAGAIN;
              return -1;
            }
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

  size_t TakeOverheadBytes() override EXCLUDES(lock_) {
    MutexLock lock(lock_);
    return incoming_.TakeOverhead();
  }

  bool CutOff() override EXCLUDES(lock_) {
    MutexLock lock(lock_);
    return incoming_.TooFast();
  }

  bool HasPending() override EXCLUDES(lock_) {
    MutexLock lock(lock_);
    // OpenSSL may hold whole records read from the socket beyond the one it
    // gave: those are not in the socket any more, so nobody polling it
    // would learn of them. After a read that wanted more, what it holds is
    // part of a record, and the socket is where the rest comes from.
    return SSL_pending(ssl_) > 0 || (!awaitingSocket_ && SSL_has_pending(ssl_) == 1);
  }

  void Shutdown() override EXCLUDES(lock_) {
    MutexLock lock(lock_);
    if (shutDown_) return;
    shutDown_ = true;
    SSL_shutdown(ssl_);  // the socket is non-blocking: sent if it fits, else not
    ERR_clear_error();
  }

 private:
  // One thread at a time in the session. The innermost lock: taken under
  // the listener's connection-list lock when a connection closes, and
  // nothing is taken under it.
  Mutex lock_;
  SSL* const ssl_;  // used under the lock only
  const int fd_;
  std::string gathered_ GUARDED_BY(lock_);  // the writer's
  bool shutDown_ GUARDED_BY(lock_) = false;
  bool awaitingSocket_ GUARDED_BY(lock_) = false;  // the last read wanted bytes from the socket
  IncomingRecords incoming_ GUARDED_BY(lock_);     // counted on the host's side only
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

// The longest line of a room that the guest takes in place of a TLS record.
constexpr size_t kLongestLine = 16384;

// Whether the host's first bytes start a line of the room's own rather
// than a TLS record (a handshake, 0x16, or an alert, 0x15): Base64 holds
// neither byte.
bool IsLine(const std::string& first) {
  return !first.empty() && first[0] != '\x16' && first[0] != '\x15';
}

// Reads on from what was read already up to the line break, the end of the
// connection, the longest line, or deadline; the line without its break.
std::string ReadLineInsteadOfTls(int fd, std::string line, const TlsDeadline& deadline) {
  for (;;) {
    const size_t end = line.find("\r\n");
    if (end != std::string::npos) return line.substr(0, end);
    if (line.size() >= kLongestLine) return line.substr(0, kLongestLine);
    char buffer[512];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      line.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
               !Await(fd, POLLIN, deadline)) {
      return line;
    }
  }
}

// Keeps what OpenSSL reads from the host during the handshake (in the
// std::string that is the BIO's callback argument), up to the longest line.
long KeepBytesRead(BIO* bio, int operation, const char* bytes, size_t, int, long, int result, size_t* processed) {
  if (operation == (BIO_CB_READ | BIO_CB_RETURN) && result > 0 && processed != nullptr) {
    auto* kept = reinterpret_cast<std::string*>(BIO_get_callback_arg(bio));
    if (kept->size() < kLongestLine) kept->append(bytes, std::min(*processed, kLongestLine - kept->size()));
  }
  return result;
}

// The guest's handshake: as Handshake, and when it fails on bytes that are
// a line of the room's own, throws LineInsteadOfTls with that line.
void GuestHandshake(SSL* ssl, int fd, const TlsDeadline& deadline) {
  std::string read;
  BIO* bio = SSL_get_rbio(ssl);
  BIO_set_callback_arg(bio, reinterpret_cast<char*>(&read));
  BIO_set_callback_ex(bio, KeepBytesRead);
  struct StopKeeping {
    BIO* bio;
    ~StopKeeping() {
      BIO_set_callback_ex(bio, nullptr);
      BIO_set_callback_arg(bio, nullptr);
    }
  } stopKeeping{bio};
  try {
    Handshake(ssl, fd, deadline);
  } catch (const TlsError&) {
    if (IsLine(read)) throw LineInsteadOfTls(ReadLineInsteadOfTls(fd, std::move(read), deadline));
    throw;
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
  // A guest's records are taken from the socket as many as have come at
  // once, not one read each: tiny records are cheap to send.
  SSL_CTX_set_read_ahead(context_, 1);
  if (SSL_CTX_use_certificate(context_, key.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context_, key.key.get()) != 1) {
    SSL_CTX_free(context_);
    throw TlsError(WithOpenSslReason("Could not use the host key"));
  }
}

TlsHost::~TlsHost() { SSL_CTX_free(context_); }

std::unique_ptr<Transport> TlsHost::Accept(int fd, TlsDeadline deadline) const {
  MakeNonBlocking(fd);
  SSL* ssl = NewSession(context_, fd);
  auto transport = std::make_unique<TlsTransport>(ssl, fd);
  transport->CountIncoming();
  SSL_set_accept_state(ssl);
  Handshake(ssl, fd, deadline);
  transport->Established();
  return transport;
}

LineInsteadOfTls::LineInsteadOfTls(std::string line)
    : TlsError("TLS handshake failed: the host answered with a line instead"), line_(std::move(line)) {}

std::unique_ptr<Transport> ConnectSecurely(int fd, const std::string& fingerprint, TlsDeadline deadline) {
  SSL_CTX* context = GuestContext();
  if (context == nullptr) throw TlsError(WithOpenSslReason("Could not set up TLS"));
  MakeNonBlocking(fd);
  SSL* ssl = NewSession(context, fd);
  auto transport = std::make_unique<TlsTransport>(ssl, fd);
  SSL_set_ex_data(ssl, FingerprintIndex(), const_cast<std::string*>(&fingerprint));
  SSL_set_connect_state(ssl);
  try {
    GuestHandshake(ssl, fd, deadline);
  } catch (const LineInsteadOfTls&) {
    throw;
  } catch (const TlsError&) {
    if (SSL_get_verify_result(ssl) == X509_V_ERR_CERT_REJECTED) throw KeyMismatch();
    throw;
  }
  SSL_set_ex_data(ssl, FingerprintIndex(), nullptr);
  return transport;
}

}  // namespace yoriba
