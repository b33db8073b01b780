/*
 * Builds the fake home network by running a shell script and lets tests work inside it. A
 * RouterRig passes the script a new id, and the namespace names made from that id serve
 * InNamespace and the nft queries afterwards. InNamespace moves only the calling thread, so the
 * sockets and child processes it makes meanwhile land there. HostProgram gathers a child's output
 * through a pipe; both of its waiting methods rely on ReadMore to split it into lines.
 */
#include "router_rig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace yoriba::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs a shell command; its exit status and everything it wrote.
int Run(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t size = 0;
  while ((size = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output != nullptr) output->append(buffer, size);
  }
  // pclose gives the status in waitpid's form, so a command that exits with 1 returns 256 here; 0
  // still means success.
  return pclose(pipe);
}

const char* KindName(RouterRig::Kind kind) {
  switch (kind) {
    case RouterRig::Kind::kUpnp: return "upnp";
    case RouterRig::Kind::kUpnpIpv6: return "upnp6";
    case RouterRig::Kind::kNatPmp: return "natpmp";
    case RouterRig::Kind::kRefusing: return "refusing";
    case RouterRig::Kind::kSilent: return "silent";
  }
  return "?";
}

// Unique among the rigs of every test process running at once.
std::string NewRigId() {
  static std::atomic<int> made{0};
  return std::to_string(getpid()) + std::to_string(made++);
}

// Clamped at 0 because poll takes a negative timeout as no limit; once the deadline has passed,
// poll checks once and returns.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RouterRig::RouterRig(Kind kind) : id_(NewRigId()) {
  std::string output;
  // The owner lets a later sweep take the rig down if this process dies first.
  const std::string command = "YORIBA_RIG_OWNER=" + std::to_string(getpid()) + " " + YORIBA_ROUTER_RIG + " up " +
                              id_ + " " + KindName(kind) + " " + YORIBA_STUN_RESPONDER;
  // A failure is kept, not thrown, so the destructor still runs the down command. The fallback
  // text keeps Failure() from being empty when the script fails without output.
  if (Run(command, &output) != 0) failure_ = output.empty() ? "router_rig.sh up failed" : output;
}

RouterRig::~RouterRig() { Run(std::string(YORIBA_ROUTER_RIG) + " down " + id_, nullptr); }

std::string RouterRig::Lan() const { return "yoriba-lan-" + id_; }
std::string RouterRig::Router() const { return "yoriba-router-" + id_; }
std::string RouterRig::Wan() const { return "yoriba-wan-" + id_; }

std::string RouterRig::Forwardings() const {
  std::string output;
  Run("ip netns exec " + Router() + " nft list chain inet filter prerouting_miniupnpd", &output);
  return output;
}

std::string RouterRig::Openings() const {
  std::string output;
  Run("ip netns exec " + Router() + " nft list chain inet filter miniupnpd", &output);
  return output;
}

InNamespace::InNamespace(const std::string& name) {
  // Network namespaces are per thread, hence thread-self: /proc/self would name the main thread's.
  // The destructor returns through this descriptor and must run on the same thread.
  own_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (own_ < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
    throw std::runtime_error("cannot enter network namespace " + name);
  }
  close(target);
}

InNamespace::~InNamespace() {
  setns(own_, CLONE_NEWNET);
  close(own_);
}

uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  socklen_t size = sizeof address;
  // The port is still 0 here, which lets the kernel pick a free one; getsockname then reads it
  // back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool ClosedFrom(const std::string& ns, const char* address, uint16_t port, std::chrono::milliseconds wait) {
  int fd = -1;
  {
    // A socket stays in the namespace it was made in, so the connect below goes out from ns
    // although the thread has already returned.
    InNamespace inside(ns);
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  // Stays true on an immediate connect error or when poll times out; only an established
  // connection makes it false.
  bool closed = true;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    closed = false;
  } else if (errno == EINPROGRESS) {
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
      closed = error != 0;
    }
  }
  close(fd);
  return closed;
}

HostProgram::HostProgram(const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 loses close-on-exec, so the child keeps its stdout while both original
  // pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<std::string> argv = {YORIBA_HOST_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, YORIBA_HOST_PROGRAM, &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, read could not report the end of the output after the
  // child exits.
  close(out[1]);
  output_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " YORIBA_HOST_PROGRAM);
  }
}

HostProgram::~HostProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(output_);
}

bool HostProgram::ReadMore(Clock::time_point deadline) {
  pollfd readable{output_, POLLIN, 0};
  if (poll(&readable, 1, Remaining(deadline)) != 1) return false;
  char buffer[4096];
  const ssize_t size = read(output_, buffer, sizeof buffer);
  if (size <= 0) return false;
  pending_.append(buffer, static_cast<size_t>(size));
  // Text after the last newline waits in pending_: "ab\ncd" adds the line ab and leaves cd. A true
  // result therefore does not promise a new line.
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    lines_.push_back(pending_.substr(0, end));
    pending_.erase(0, end + 1);
  }
  return true;
}

std::optional<std::string> HostProgram::WaitForLine(const std::string& text, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  // Starts from the first line kept, so text printed before the call is found at once; later
  // rounds look at new lines only.
  size_t checked = 0;
  for (;;) {
    for (; checked < lines_.size(); ++checked) {
      if (lines_[checked].find(text) != std::string::npos) return lines_[checked];
    }
    if (!ReadMore(deadline)) return std::nullopt;
  }
}

void HostProgram::Terminate() { kill(pid_, SIGTERM); }

std::optional<int> HostProgram::WaitForExit(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process is reaped and its id may be reused, so the destructor must not kill it or wait
      // for it.
      pid_ = -1;
      while (ReadMore(Clock::now() + std::chrono::milliseconds(200))) {
      }  // the last lines, up to the end of the output
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reads on meanwhile, so that a full pipe never holds the program up.
    ReadMore(Clock::now() + std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts,
             std::string* missing) {
  size_t line = 0;
  for (const std::string& text : texts) {
    while (line < lines.size() && lines[line].find(text) == std::string::npos) ++line;
    if (line == lines.size()) {
      *missing = text;
      return false;
    }
    // A line serves one text only: with lines "a b" and "c" and texts a and b, the search for b
    // starts at "c", and b is reported missing.
    ++line;
  }
  return true;
}

}  // namespace yoriba::test
