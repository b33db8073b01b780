#include "net/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "net/line_io.h"

namespace yoriba {
namespace {

// Small stacks let thousands of guests fit in the address space; the
// read buffer lives in the connection object, not on the stack.
// Sanitizers need several times the frame space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kConnectionStackSize = 1024 * 1024;
#else
constexpr size_t kConnectionStackSize = 128 * 1024;
#endif

constexpr int kListenBacklog = 15;
constexpr int kStopLooks = 20;
constexpr std::chrono::milliseconds kStopLookInterval{250};
constexpr size_t kKeptGroupCapacity = 256 * 1024;

std::string LocalAddressOf(int fd) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
      inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) {
    return {};
  }
  return text;
}

int OpenListener(int32_t port) {
  if (port < 0 || port > 65535) {
    throw SocketError("Could not bind socket. Port " + std::to_string(port) +
                      " is not between 0 and 65535.");
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SocketErrorFromErrno(errno);

  // Lets a room be hosted again on its port right after it stopped (its old
  // connections linger in TIME_WAIT); a port that another socket listens on
  // still fails.
  const int reuse = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE) {
      throw SocketError("Could not bind socket. Address and port are already in use.");
    }
    throw SocketErrorFromErrno(error);
  }
  if (listen(fd, kListenBacklog) != 0) {
    const int error = errno;
    ::close(fd);
    throw SocketErrorFromErrno(error);
  }
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return 0;
  return ntohs(bound.sin_port);
}

}  // namespace

TcpServer::TcpServer(Events events) : events_(std::move(events)) {}

TcpServer::~TcpServer() {
  try {
    SwitchOff();
  } catch (const SocketError&) {
    std::unique_lock lock(connectionsLock_);
    connectionLeft_.wait(lock, [this] { return connections_.empty(); });
  }
  JoinFinishedThreads();
}

void TcpServer::SwitchOn() {
  if (active_.load()) return;
  const int fd = OpenListener(port_.load());
  listenFd_ = fd;
  boundPort_.store(PortOf(fd));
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

void TcpServer::SwitchOff() {
  if (!active_.load()) return;
  StopAccepting();
  {
    std::lock_guard lock(connectionsLock_);
    for (ServerConnection* connection : connections_) connection->Close();
  }
  bool emptied = false;
  {
    std::unique_lock lock(connectionsLock_);
    for (int look = 0; look < kStopLooks && !emptied; ++look) {
      emptied = connectionLeft_.wait_for(lock, kStopLookInterval,
                                         [this] { return connections_.empty(); });
    }
  }
  if (!emptied) throw SocketError("Terminate Thread Timeout");
  JoinFinishedThreads();
  active_.store(false);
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
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (!accepting_.load()) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd >= 0) {
      JoinFinishedThreads();
      StartConnection(fd);
      continue;
    }
    switch (errno) {
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // Out of descriptors or memory: give departing guests a moment
        // instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        break;
      default:
        break;  // the guest gave up before we took it (ECONNABORTED, ...)
    }
  }
}

void TcpServer::StartConnection(int fd) {
  // Every write is a whole line: send it at once rather than hold it back
  // until the guest acknowledges the previous one (arrival and roster
  // would otherwise wait for a delayed acknowledgement, about 40 ms).
  const int noDelay = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  auto* connection = new ServerConnection(*this, fd, LocalAddressOf(fd));
  {
    std::lock_guard lock(connectionsLock_);
    connections_.push_back(connection);
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConnectionStackSize);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, &TcpServer::ConnectionThreadMain, connection);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    std::lock_guard lock(connectionsLock_);
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    connectionLeft_.notify_all();
    delete connection;
  }
}

void* TcpServer::ConnectionThreadMain(void* connection) {
  auto& served = *static_cast<ServerConnection*>(connection);
  served.server_.RunConnection(served);
  return nullptr;
}

void TcpServer::RunConnection(ServerConnection& connection) {
  bool connected = true;
  try {
    events_.onConnect(connection);
  } catch (...) {
    connected = false;
  }
  if (connected) {
    while (!connection.Stopped()) {
      try {
        events_.onExecute(connection);
      } catch (...) {
        connection.Close();
      }
      if (!connection.Open()) connection.Stop();
    }
    try {
      events_.onDisconnect(connection);
    } catch (...) {
      // Nothing to tell: the connection is going anyway.
    }
  }
  Release(&connection);
}

void TcpServer::Release(ServerConnection* connection) {
  {
    std::lock_guard lock(connectionsLock_);
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    // The destructor joins this thread before the server goes away, so
    // the server may still be used until the thread returns.
    finished_.push_back(pthread_self());
    connectionLeft_.notify_all();
  }
  delete connection;
}

void TcpServer::JoinFinishedThreads() {
  std::vector<pthread_t> finished;
  {
    std::lock_guard lock(connectionsLock_);
    finished.swap(finished_);
  }
  for (pthread_t thread : finished) pthread_join(thread, nullptr);
}

void TcpServer::WriteLine(ServerConnection& connection, std::string_view text) {
  const int timeoutMs = writeTimeoutMs_.load();
  std::lock_guard lock(connectionsLock_);
  const int error = SendLine(connection.fd_, text, timeoutMs);
  if (error != 0) throw SocketErrorFromErrno(error);
}

void TcpServer::WriteLineToAll(std::string_view text) {
  PendingLine mine{text};
  mine.next = pendingLines_.load(std::memory_order_relaxed);
  while (!pendingLines_.compare_exchange_weak(mine.next, &mine, std::memory_order_release,
                                              std::memory_order_relaxed)) {
  }
  {
    // Wait until this line has gone out with another caller's group, or it
    // is this caller's turn to write the next group.
    std::unique_lock turn(groupLock_);
    groupWritten_.wait(turn, [&] { return mine.written || !writingGroup_; });
    if (mine.written) return;
    writingGroup_ = true;
  }
  PendingLine* oldest = nullptr;
  try {
    WriteQueuedLines(oldest);
  } catch (...) {
    // Out of memory for the group: its lines are dropped, but nobody may
    // wait for them forever.
    FinishGroup(oldest);
    throw;
  }
  FinishGroup(oldest);
}

void TcpServer::WriteQueuedLines(PendingLine*& oldest) {
  const int timeoutMs = writeTimeoutMs_.load();
  std::lock_guard lock(connectionsLock_);
  // Everything queued until now, the writer's own line included, turned
  // oldest first.
  PendingLine* newest = pendingLines_.exchange(nullptr, std::memory_order_acquire);
  while (newest != nullptr) {
    PendingLine* const before = newest->next;
    newest->next = oldest;
    oldest = newest;
    newest = before;
  }
  group_.clear();
  for (const PendingLine* line = oldest; line != nullptr; line = line->next) {
    group_ += line->text;
    group_ += "\r\n";
  }
  for (ServerConnection* connection : connections_) {
    if (!connection->Open()) continue;  // its write would fail; it departs by itself
    if (SendBytes(connection->fd_, group_, timeoutMs) != 0) {
      connection->Close();
      connection->Stop();
    }
  }
  // A group of long lines (rosters of a full room) need not stay allocated.
  if (group_.capacity() > kKeptGroupCapacity) std::string().swap(group_);
}

void TcpServer::FinishGroup(PendingLine* oldest) {
  {
    // Callers look at their mark only under this lock, so the lines stay
    // valid while it is held.
    std::lock_guard turn(groupLock_);
    for (PendingLine* line = oldest; line != nullptr; line = line->next) line->written = true;
    writingGroup_ = false;
  }
  groupWritten_.notify_all();
}

size_t TcpServer::ConnectionCount() const {
  std::lock_guard lock(connectionsLock_);
  return connections_.size();
}

}  // namespace yoriba
