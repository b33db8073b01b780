#include "net/happy_eyeballs.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "net/socket_error.h"

namespace yoriba {
namespace {

using Clock = std::chrono::steady_clock;

// The attempts under way, their sockets in the order they started.
class Attempts {
 public:
  ~Attempts() {
    for (const pollfd& attempt : sockets_) ::close(attempt.fd);
  }

  bool Empty() const { return sockets_.empty(); }

  // Starts connecting; false with the error when it failed at once.
  // Sets *connected when it connected at once.
  bool Start(const SocketAddress& to, int* error, int* connected) {
    const int fd = socket(to.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      *error = errno;
      return false;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.size) == 0) {
      *connected = fd;
      return true;
    }
    if (errno != EINPROGRESS) {
      *error = errno;
      ::close(fd);
      return false;
    }
    sockets_.push_back({fd, POLLOUT, 0});
    return true;
  }

  // Waits up to timeoutMs (-1: no limit) for attempts to end. The socket of
  // one that connected, or -1; failed ones are closed, *failed counts them
  // and *error holds the last one's error.
  int Wait(int timeoutMs, int* failed, int* error) {
    *failed = 0;
    if (poll(sockets_.data(), sockets_.size(), timeoutMs) < 0) {
      if (errno == EINTR) return -1;
      throw SocketErrorFromErrno(errno);
    }
    for (size_t i = 0; i < sockets_.size();) {
      if (sockets_[i].revents == 0) {
        ++i;
        continue;
      }
      const int fd = sockets_[i].fd;
      int result = 0;
      socklen_t size = sizeof result;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) result = errno;
      if (result == 0) {
        sockets_.erase(sockets_.begin() + static_cast<ptrdiff_t>(i));
        return fd;
      }
      *error = result;
      ++*failed;
      ::close(fd);
      sockets_.erase(sockets_.begin() + static_cast<ptrdiff_t>(i));
    }
    return -1;
  }

 private:
  std::vector<pollfd> sockets_;
};

int MilliSecondsUntil(Clock::time_point time) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(time - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int Blocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::vector<SocketAddress> AlternateFamilies(const std::vector<SocketAddress>& resolved) {
  std::vector<SocketAddress> ipv6;
  std::vector<SocketAddress> ipv4;
  std::vector<SocketAddress> others;
  for (const SocketAddress& address : resolved) {
    switch (address.address.ss_family) {
      case AF_INET6: ipv6.push_back(address); break;
      case AF_INET: ipv4.push_back(address); break;
      default: others.push_back(address); break;
    }
  }
  std::vector<SocketAddress> ordered;
  for (size_t i = 0; i < std::max(ipv6.size(), ipv4.size()); ++i) {
    if (i < ipv6.size()) ordered.push_back(ipv6[i]);
    if (i < ipv4.size()) ordered.push_back(ipv4[i]);
  }
  ordered.insert(ordered.end(), others.begin(), others.end());
  return ordered;
}

int ConnectFirst(const std::vector<SocketAddress>& addresses, std::chrono::milliseconds attemptDelay) {
  Attempts attempts;
  size_t next = 0;
  int error = EHOSTUNREACH;  // stands when there is no address at all
  Clock::time_point nextStart = Clock::now();
  for (;;) {
    // Starts the attempts that are due: the next one once the delay has
    // passed, or at once when none is under way.
    while (next < addresses.size() && (attempts.Empty() || Clock::now() >= nextStart)) {
      int connected = -1;
      if (!attempts.Start(addresses[next++], &error, &connected)) continue;
      if (connected >= 0) return Blocking(connected);
      nextStart = Clock::now() + attemptDelay;
      break;
    }
    if (attempts.Empty()) throw SocketErrorFromErrno(error);

    const int timeout = next < addresses.size() ? MilliSecondsUntil(nextStart) : -1;
    int failed = 0;
    const int connected = attempts.Wait(timeout, &failed, &error);
    if (connected >= 0) return Blocking(connected);
    // A failed attempt hands over to the next at once.
    if (failed > 0) nextStart = Clock::now();
  }
}

}  // namespace yoriba
