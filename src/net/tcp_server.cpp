#include "net/tcp_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "net/connection_ceiling.h"

namespace yoriba {
namespace {

// An IPv4 or IPv6 literal as a socket address; false for anything else.
bool ParseNumericAddress(const std::string& text, sockaddr_storage& address) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = {};
  std::memcpy(&address, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof address));
  freeaddrinfo(found);
  return true;
}

// Small stacks let thousands of guests fit in the address space; the
// read buffer lives in the connection object, not on the stack.
// Sanitizers need several times the frame space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kConnectionStackSize = 1024 * 1024;
#else
constexpr size_t kConnectionStackSize = 128 * 1024;
#endif

// A burst of connects waits in the backlog rather than being dropped.
constexpr int kListenBacklog = SOMAXCONN;
// Each guest's socket holds at most this much not yet acknowledged, instead
// of the megabytes the system would grow it to: a guest that never reads
// costs a bounded amount of kernel memory, and the rest waits in the
// broadcast log and its outbox, where the send-queue limit counts it.
constexpr int kSendBufferBytes = 256 * 1024;

[[noreturn]] void ThrowBindError(int error) {
  if (error == EADDRINUSE) throw SocketError("Could not bind socket. Address and port are already in use.");
  throw SocketErrorFromErrno(error);
}

// A listening socket bound to address, or -1 with the error in *error.
int BindAndListen(const sockaddr* address, socklen_t size, bool ipv6Only, int* error) {
  const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  // Lets a room be hosted again on its port right after it stopped (its old
  // connections linger in TIME_WAIT); a port that another socket listens on
  // still fails.
  const int reuse = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (address->sa_family == AF_INET6) {
    // Set either way: the system's default (net.ipv6.bindv6only) may be
    // either.
    const int only = ipv6Only ? 1 : 0;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
  }
  if (bind(fd, address, size) != 0 || listen(fd, kListenBacklog) != 0) {
    *error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Every local address: one IPv6 socket that takes IPv4 guests too, or an
// IPv4 socket alone where the machine has no IPv6.
int OpenEveryAddress(uint16_t port) {
  sockaddr_in6 both{};
  both.sin6_family = AF_INET6;
  both.sin6_addr = in6addr_any;
  both.sin6_port = htons(port);
  int error = 0;
  const int fd = BindAndListen(reinterpret_cast<sockaddr*>(&both), sizeof both, false, &error);
  if (fd >= 0) return fd;
  if (error != EAFNOSUPPORT && error != EADDRNOTAVAIL && error != EPROTONOSUPPORT) ThrowBindError(error);

  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  ipv4.sin_addr.s_addr = htonl(INADDR_ANY);
  ipv4.sin_port = htons(port);
  const int ipv4Fd = BindAndListen(reinterpret_cast<sockaddr*>(&ipv4), sizeof ipv4, false, &error);
  if (ipv4Fd < 0) ThrowBindError(error);
  return ipv4Fd;
}

// One local address, IPv4 or IPv6 (a link-local one with its zone,
// fe80::1%eth0); an IPv6 one takes IPv6 guests only.
int OpenOneAddress(const std::string& address, uint16_t port) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    throw SocketError("Could not bind socket. \"" + address + "\" is not an IPv4 or IPv6 address.");
  }
  int error = 0;
  const int fd = BindAndListen(found->ai_addr, found->ai_addrlen, true, &error);
  freeaddrinfo(found);
  if (fd < 0) ThrowBindError(error);
  return fd;
}

int OpenListener(const std::string& address, int32_t port) {
  if (port < 0 || port > 65535) {
    throw SocketError("Could not bind socket. Port " + std::to_string(port) +
                      " is not between 0 and 65535.");
  }
  const auto portNumber = static_cast<uint16_t>(port);
  return address.empty() ? OpenEveryAddress(portNumber) : OpenOneAddress(address, portNumber);
}

uint16_t PortOf(int fd) {
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return 0;
  switch (bound.ss_family) {
    case AF_INET: return ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    case AF_INET6: return ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    default: return 0;
  }
}

}  // namespace

TcpServer::TcpServer(Connect connect, Events events, const RoomLimits& limits)
    : connect_(std::move(connect)),
      sendQueueLimit_(limits.sendQueueLimit),
      loginTimeout_(limits.loginTimeout),
      stopTimeout_(limits.stopTimeout),
      events_(std::move(events)),
      roomInput_(std::make_shared<RoomInput>(RoomInput::Settings{limits.roomInputRate, limits.roomInputBurst,
                                                                 limits.roomInputBytes, limits.roomInputByteBurst,
                                                                 limits.readBehindLimit})) {
  roomInput_->SetWritersBehind([this] { return WritersBehind(); });
  {
    MutexLock lock(addressLock_);
    addresses_.SetRoom(roomInput_);
    addresses_.SetSettings({limits.maxPerAddress, limits.connectRate, limits.inputRate, limits.inputBurst,
                            limits.inputBytes, limits.inputByteBurst});
  }
  const size_t writers = std::max(1u, std::thread::hardware_concurrency());
  for (size_t i = 0; i < writers; ++i) {
    writers_.push_back(std::make_unique<ConnectionWriter>(log_));
    writers_.back()->SetStallLimit(limits.stallLimit);
  }
  spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TcpServer::~TcpServer() {
  try {
    SwitchOff();
  } catch (const SocketError&) {
    MutexLock lock(connectionsLock_);
    while (!connections_.empty()) connectionLeft_.Wait(connectionsLock_);
  }
  JoinFinishedThreads();
  if (spareFd_ >= 0) ::close(spareFd_);
}

void TcpServer::SwitchOn() {
  if (active_.load()) return;
  const int fd = OpenListener(ListenAddress(), port_.load());
  listenFd_ = fd;
  boundPort_.store(PortOf(fd));
  connectionCeiling_ = ConnectionCeiling(CurrentProcessRoom()).value_or(SIZE_MAX);
  accepting_.store(true);
  try {
    acceptThread_ = std::thread(&TcpServer::AcceptLoop, this);
  } catch (const std::system_error& error) {
    accepting_.store(false);
    ::close(fd);
    listenFd_ = -1;
    throw SocketError(std::string("Could not start the accepting thread: ") + error.what());
  }
  active_.store(true);
}

void TcpServer::SwitchOff(std::string_view lastLine) {
  if (!active_.load()) return;
  StopAccepting();
  if (!lastLine.empty()) SayLastLine(lastLine);
  {
    MutexLock lock(connectionsLock_);
    for (const std::shared_ptr<ServerConnection>& connection : connections_) connection->Close();
  }
  bool emptied = false;
  {
    MutexLock lock(connectionsLock_);
    // One wait, woken by every departure, until the list is empty or the
    // stop timeout has passed.
    const auto giveUpAt = std::chrono::steady_clock::now() + stopTimeout_;
    while (!connections_.empty()) {
      if (!connectionLeft_.WaitUntil(connectionsLock_, giveUpAt)) break;
    }
    emptied = connections_.empty();
  }
  if (!emptied) throw SocketError("Terminate Thread Timeout");
  JoinFinishedThreads();
  active_.store(false);
}

void TcpServer::SayLastLine(std::string_view line) {
  MutexLock lock(connectionsLock_);
  log_.Append(line);
  for (const std::shared_ptr<ServerConnection>& connection : connections_) {
    // One still held for its first bytes is no guest yet: it is closed
    // with the rest, unsaid to. A guest's thread leaves, and it departs,
    // once the line is out; whatever is written to all after it reaches
    // nobody.
    if (connection->Outbox().Held()) connection->Close();
    connection->Stop();
    CloseAtLogEnd(*connection);
  }
  const auto giveUpAt = std::chrono::steady_clock::now() + std::min(kLastLineTime, stopTimeout_);
  while (!connections_.empty()) {
    if (!connectionLeft_.WaitUntil(connectionsLock_, giveUpAt)) break;
  }
}

void TcpServer::StopAccepting() {
  if (!accepting_.load()) return;
  accepting_.store(false);
  // shutdown wakes the accept that blocks on the socket; closing it
  // while that thread may still use the number would not be safe.
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
}

void TcpServer::AcceptLoop() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
    if (!accepting_.load()) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd >= 0) {
      JoinFinishedThreads();
      if (web_ && trustedProxy_ && trustedProxy_(peer) && ConnectionCount() < connectionCeiling_) {
        StartConnection(fd, PeerAddress::Of(peer), nullptr);  // admitted once it names its guest
        continue;
      }
      if (events_.banned && events_.banned(peer)) {
        Refuse(fd, Ending::kBanned);
        continue;
      }
      if (ConnectionCount() >= connectionCeiling_) {
        Refuse(fd, Ending::kNoDescriptors);
        continue;
      }
      const PeerAddress address = PeerAddress::Of(peer);
      AddressLimits::Decision decision;
      {
        MutexLock lock(addressLock_);
        decision = addresses_.Admit(address, std::chrono::steady_clock::now());
      }
      if (decision.admission == AddressLimits::Admission::kAdmitted) {
        StartConnection(fd, address, std::move(decision.pace));
        continue;
      }
      const Ending why = decision.admission == AddressLimits::Admission::kTooManyConnections
                             ? Ending::kTooManyConnections
                             : Ending::kConnectingTooFast;
      Refuse(fd, why);
      if (decision.report && events_.report) events_.report(address, why);
      continue;
    }
    switch (errno) {
      case EMFILE:
      case ENFILE:
        if (RefuseWithSpareDescriptor()) break;
        [[fallthrough]];
      case ENOBUFS:
      case ENOMEM:
        // Out of descriptors or memory, and nobody could be answered: give
        // departing guests a moment instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        break;
      default:
        break;  // the guest gave up before we took it (ECONNABORTED, ...)
    }
  }
}

void TcpServer::Refuse(int fd, Ending why) {
  if (events_.refusalLine) {
    const std::string line = events_.refusalLine(why) + "\r\n";
    // A new socket's buffer takes one short line at once; if it does not,
    // the newcomer goes without it rather than hold up the accepting.
    [[maybe_unused]] const ssize_t sent = send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  ::close(fd);
}

bool TcpServer::RefuseWithSpareDescriptor() {
  if (spareFd_ < 0) spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (spareFd_ < 0) return false;
  ::close(spareFd_);
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) Refuse(fd, Ending::kNoDescriptors);
  spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd >= 0;
}

// What a new connection's thread starts with: the connection, listed
// already, and its place in the log, which its writer takes along once the
// thread runs.
struct ConnectionStart {
  TcpServer& server;
  std::shared_ptr<ServerConnection> connection;
  BroadcastLog::Cursor cursor;
};

void TcpServer::StartConnection(int fd, const PeerAddress& peer, std::shared_ptr<InputPace> pace) {
  // Every send carries whole lines: send them at once rather than hold them
  // back until the guest acknowledges the previous ones (arrival and roster
  // would otherwise wait for a delayed acknowledgement, about 40 ms).
  const int noDelay = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
  std::optional<std::chrono::steady_clock::time_point> loginDeadline;
  if (loginTimeout_.count() > 0) loginDeadline = std::chrono::steady_clock::now() + loginTimeout_;
  auto start = std::make_unique<ConnectionStart>(ConnectionStart{
      *this, std::make_shared<ServerConnection>(fd, peer, std::move(pace), loginDeadline), {}});
  ServerConnection& connection = *start->connection;
  if (secure_ || web_) connection.Outbox().Hold();
  {
    // Owed every line written to all from its listing on.
    MutexLock lock(connectionsLock_);
    start->cursor = log_.CursorAtEnd();
    connection.Outbox().Sent(start->cursor.position, 0);
    connection.SetWriter(nextWriter_);
    nextWriter_ = (nextWriter_ + 1) % writers_.size();
    connections_.push_back(start->connection);
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConnectionStackSize);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, &TcpServer::ConnectionThreadMain, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // No thread, so no writer either: nothing has been or will be sent to
    // it but the refusal, and it is closed here, before anybody else can
    // write to it (a connection left open would be sent every broadcast).
    RefuseListed(connection, Ending::kNoDescriptors);
    {
      MutexLock lock(connectionsLock_);
      connections_.erase(std::find(connections_.begin(), connections_.end(), start->connection));
      connectionLeft_.SignalAll();
    }
    if (!start->connection->Admitted()) return;
    MutexLock lock(addressLock_);
    addresses_.Leave(peer, std::chrono::steady_clock::now());
    return;
  }
  start.release();  // the thread owns it now
}

void TcpServer::RefuseListed(ServerConnection& connection, Ending why) {
  connection.MarkEnding(why);
  if (events_.refusalLine) {
    connection.CloseWithLine(events_.refusalLine(why));
  } else {
    connection.Close();
  }
  if (events_.report) events_.report(connection.Peer(), why);
}

void* TcpServer::ConnectionThreadMain(void* given) {
  const std::unique_ptr<ConnectionStart> start(static_cast<ConnectionStart*>(given));
  TcpServer& server = start->server;
  // Its writer takes it only now, so that a connection whose thread never
  // ran is never sent anything; what was written meanwhile waits in the
  // log behind its cursor and in its outbox.
  server.writers_[start->connection->Writer()]->Adopt(start->connection, std::move(start->cursor));
  server.RunConnection(*start->connection);
  server.Release(start->connection);
  return nullptr;
}

bool TcpServer::TakeFirstByte(ServerConnection& connection) {
  bool dropHeld = false;
  Ending refused = Ending::kPlainRefused;
  switch (connection.AwaitFirstBytes(secure_ != nullptr, web_ != nullptr)) {
    case ServerConnection::FirstByte::kNone:
      return false;
    case ServerConnection::FirstByte::kHttp: {
      std::optional<Ending> refusal;
      if (!TakeWebRequest(connection, refusal)) {
        connection.Close();
        return false;
      }
      if (refusal) {
        refused = *refusal;
        dropHeld = true;
      }
      break;
    }
    case ServerConnection::FirstByte::kTls:
      try {
        connection.Secure(secure_);
      } catch (...) {
        connection.Close();
        return false;
      }
      break;
    case ServerConnection::FirstByte::kPlain:
      dropHeld = refusePlain_;
      break;
  }
  if (!connection.Admitted() && !dropHeld) {
    // A trusted proxy that speaks no HTTP is a guest of its own.
    if (const std::optional<Ending> why = AdmitForwarded(connection, connection.PeerSocketAddress())) {
      refused = *why;
      dropHeld = true;
    }
  }
  {
    MutexLock lock(connectionsLock_);
    connection.Outbox().Unhold(dropHeld ? std::optional(log_.End()) : std::nullopt);
    writers_[connection.Writer()]->Tell();
  }
  if (!dropHeld) return true;
  // Told why, in the plain words it understands, then closed once that
  // has gone out.
  if (events_.refusalLine) {
    try {
      WriteLine(connection, events_.refusalLine(refused));
    } catch (const SocketError&) {
      // Already gone: nothing to tell.
    }
  }
  // A ban or a limit reports itself as it refuses.
  if (refused == Ending::kPlainRefused && events_.report) events_.report(connection.Peer(), refused);
  return false;
}

std::optional<Ending> TcpServer::AdmitForwarded(ServerConnection& connection, const sockaddr_storage& address) {
  if (events_.banned && events_.banned(address)) return Ending::kBanned;
  const PeerAddress peer = PeerAddress::Of(address);
  AddressLimits::Decision decision;
  {
    MutexLock lock(addressLock_);
    decision = addresses_.Admit(peer, std::chrono::steady_clock::now());
  }
  if (decision.admission == AddressLimits::Admission::kAdmitted) {
    connection.Admit(address, peer, std::move(decision.pace));
    return std::nullopt;
  }
  const Ending why = decision.admission == AddressLimits::Admission::kTooManyConnections
                         ? Ending::kTooManyConnections
                         : Ending::kConnectingTooFast;
  if (decision.report && events_.report) events_.report(peer, why);
  return why;
}

bool TcpServer::TakeWebRequest(ServerConnection& connection, std::optional<Ending>& refusal) {
  const bool proxied = !connection.Admitted();
  std::optional<WebDoor::Answer> answer;
  while (!(answer = web_->AnswerRequest(connection.Request(), proxied, refusePlain_))) {
    if (!connection.ReadRequest(kMaxRequestHead)) return false;
  }
  // An answer goes out within the time a guest has to log in, at most 10 s.
  constexpr std::chrono::milliseconds kMostForAnAnswer{10000};
  const auto deadline = std::chrono::steady_clock::now() +
                        (loginTimeout_.count() > 0 ? std::min(loginTimeout_, kMostForAnAnswer) : kMostForAnAnswer);
  const bool serves = answer->status == 101 || answer->status == 200 || answer->status == 304;
  if (proxied && serves) {
    sockaddr_storage guest = connection.PeerSocketAddress();
    if (!answer->forwardedFor.empty() && !ParseNumericAddress(answer->forwardedFor, guest)) {
      connection.SendWhole(web_->StatusAnswer(400), deadline);
      return false;
    }
    refusal = AdmitForwarded(connection, guest);
    if (refusal && answer->status != 101) {
      const int status = *refusal == Ending::kBanned ? 403 : 503;
      const std::string sentence = events_.refusalSentence ? events_.refusalSentence(*refusal) : std::string();
      connection.SendWhole(web_->RefusalPage(status, sentence, false), deadline);
      return false;
    }
  }
  if (!connection.SendWhole(answer->bytes, deadline) || answer->status != 101) return false;
  connection.UseWebSocket();
  return true;
}

void TcpServer::RunConnection(ServerConnection& connection) {
  std::unique_ptr<ConnectionSession> session = StartSession(connection);
  while (session && !connection.Stopped()) {
    try {
      session->Execute();
    } catch (...) {
      connection.Close();
    }
  }
  // A transport that cut its peer off says so only when asked.
  if (connection.Through().CutOff()) connection.MarkEnding(Ending::kHandshakeFlood);
  // Told however far it got: a connection is ended before its session
  // starts when it falls behind while its thread waits to run, or stays
  // silent past the login time before its first byte.
  if (const Ending why = connection.EndedBecause(); why != Ending::kNone && events_.report) {
    events_.report(connection.Peer(), why);
  }
  if (!session) return;
  try {
    session->Disconnect();
  } catch (...) {
    // Nothing to tell: the connection is going anyway.
  }
}

std::unique_ptr<ConnectionSession> TcpServer::StartSession(ServerConnection& connection) {
  if ((secure_ || web_) && !TakeFirstByte(connection)) return nullptr;
  try {
    return connect_(connection);
  } catch (...) {
    return nullptr;
  }
}

void TcpServer::Release(const std::shared_ptr<ServerConnection>& connection) {
  // A connection still open here ended in its connect event (turned away,
  // for one): what was written to it goes out before it closes.
  CloseWhenSent(*connection);
  if (connection->Admitted()) {
    MutexLock lock(addressLock_);
    addresses_.Leave(connection->Peer(), std::chrono::steady_clock::now());
  }
  MutexLock lock(connectionsLock_);
  connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
  // The destructor joins this thread before the server goes away, so
  // the server may still be used until the thread returns.
  finished_.push_back(pthread_self());
  connectionLeft_.SignalAll();
}

void TcpServer::JoinFinishedThreads() {
  std::vector<pthread_t> finished;
  {
    MutexLock lock(connectionsLock_);
    finished.swap(finished_);
  }
  for (pthread_t thread : finished) pthread_join(thread, nullptr);
}

void TcpServer::WriteLine(ServerConnection& connection, std::string_view text) {
  MutexLock lock(connectionsLock_);
  if (!connection.Open()) throw SocketErrorFromErrno(EPIPE);
  switch (connection.Outbox().Add(text, log_.End(), QueueLimitOf(connection, std::chrono::steady_clock::now()))) {
    case ConnectionOutbox::Added::kAdded:
      writers_[connection.Writer()]->Tell();
      break;
    case ConnectionOutbox::Added::kOverLimit:
      EndTooFarBehind(connection);
      break;
    case ConnectionOutbox::Added::kClosed:
      break;
  }
}

void TcpServer::WriteLineToAll(std::string_view text) {
  MutexLock lock(connectionsLock_);
  // How far behind each connection is changes by a block at a time: it is
  // looked at whenever a block fills, not at every line.
  if (log_.Append(text)) {
    const uint64_t end = log_.End();
    const auto now = std::chrono::steady_clock::now();
    for (const std::shared_ptr<ServerConnection>& connection : connections_) {
      if (connection->Open() && connection->Outbox().Behind(end) > QueueLimitOf(*connection, now)) {
        EndTooFarBehind(*connection);
      }
    }
  }
  for (const std::unique_ptr<ConnectionWriter>& writer : writers_) writer->Tell();
}

void TcpServer::WriteLastLine(ServerConnection& connection, std::string_view text) {
  connection.Stop();
  MutexLock lock(connectionsLock_);
  if (connection.Open() &&
      connection.Outbox().Add(text, log_.End(), QueueLimitOf(connection, std::chrono::steady_clock::now())) ==
          ConnectionOutbox::Added::kOverLimit) {
    EndTooFarBehind(connection);
  }
  CloseAtLogEnd(connection);
}

void TcpServer::CloseWhenSent(ServerConnection& connection) {
  connection.Stop();
  MutexLock lock(connectionsLock_);
  CloseAtLogEnd(connection);
}

void TcpServer::CloseAtLogEnd(ServerConnection& connection) {
  if (connection.Open()) connection.Outbox().CloseAt(log_.End());
  // Closed already or not: the writer lets go of it (and its descriptor)
  // without waiting for the next line.
  writers_[connection.Writer()]->Tell();
}

size_t TcpServer::QueueLimitOf(const ServerConnection& connection, std::chrono::steady_clock::time_point now) const {
  const int64_t fullSince = connection.FullSince();
  const bool notDraining =
      fullSince != 0 && now.time_since_epoch().count() - fullSince >= kNotDraining.count() * 1000000;
  if (notDraining) return sendQueueLimit_;
  // Behind because the writers are: kept until far past the limit, which
  // still bounds what the log holds for it.
  return sendQueueLimit_ > SIZE_MAX / kBehindWritersFactor ? SIZE_MAX : sendQueueLimit_ * kBehindWritersFactor;
}

uint64_t TcpServer::WritersBehind() const {
  MutexLock lock(connectionsLock_);
  const uint64_t end = log_.End();
  uint64_t most = 0;
  for (const std::shared_ptr<ServerConnection>& connection : connections_) {
    // One whose socket is full is behind for its own slowness; one held
    // until its first byte is sent nothing yet.
    if (!connection->Open() || connection->FullSince() != 0 || connection->Outbox().Held()) continue;
    most = std::max(most, connection->Outbox().Behind(end));
  }
  return most;
}

void TcpServer::EndTooFarBehind(ServerConnection& connection) {
  // It departs like any other ending.
  connection.MarkEnding(Ending::kQueueLimit);
  connection.Abort();
}

size_t TcpServer::ConnectionCount() const {
  MutexLock lock(connectionsLock_);
  return connections_.size();
}

}  // namespace yoriba
