// What a peer's own records and frames cost a room: a real yoriba-host with
// its own limits and TLS (and the web) on; one address (127.0.0.2) opens
// eight connections that, for the run's length, do one of
//
//   keyupdate     TLS KeyUpdates asking for one back, as fast as they go
//   tiny-records  TLS lines of 1,600 bytes, every byte a record of its own
//   tiny-frames   WebSocket lines likewise, every byte a frame of its own
//   quiet         nothing: the honest guests alone, for comparison
//
// reconnecting whenever the host ends them, while two honest TLS guests on
// 127.0.0.3 and 127.0.0.4 send a line every 200 ms and time its echo. The
// attacking threads run at nice 10, standing for other machines.
// Prints the host's CPU time over the run, its peak RSS, threads at the
// end, the attackers' sends and reconnects, and the echo latency.
//
//   build/bench/record_flood_bench HOST_PROGRAM MODE [SECONDS]   (default 18)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "codec/base64.h"
#include "load/process_status.h"

extern char** environ;

namespace yoriba {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

enum class Mode { kQuiet, kKeyUpdate, kTinyRecords, kTinyFrames };

const char* const kModeNames[] = {"quiet", "keyupdate", "tiny-records", "tiny-frames"};

SSL_CTX* GuestContext() {
  static SSL_CTX* const context = [] {
    SSL_CTX* made = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(made, TLS1_3_VERSION);
    SSL_CTX_set_verify(made, SSL_VERIFY_NONE, nullptr);  // the bench trusts its own host
    return made;
  }();
  return context;
}

// A TCP connection to 127.0.0.1:port from the loopback address from; -1
// when it fails.
int ConnectFrom(const char* from, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Wait(int fd, short events, int ms) {
  pollfd ready{fd, events, 0};
  return poll(&ready, 1, ms) > 0;
}

// One connection, TLS or WebSocket, non-blocking after its setup.
class Peer {
 public:
  Peer(const char* from, uint16_t port, bool web) : fd_(ConnectFrom(from, port)) { ok_ = fd_ >= 0 && SetUp(web); }
  ~Peer() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return ok_; }
  int Fd() const { return fd_; }

  // Sends bytes whole (TLS: one record per piece of size piece; web: one
  // frame per piece), waiting at most until deadline; false when the
  // connection ended or the time ran out.
  bool Send(std::string_view bytes, size_t piece, Clock::time_point deadline) {
    while (!bytes.empty()) {
      const std::string_view part = bytes.substr(0, piece);
      if (!SendPart(part, deadline)) return false;
      bytes.remove_prefix(part.size());
      Drain();
    }
    return ok_;
  }

  // The TLS handshake or the WebSocket upgrade; false when it failed.
  bool SetUp(bool web) {
    if (web) {
      const std::string request =
          "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
      if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return false;
      std::string answer;
      while (answer.find("\r\n\r\n") == std::string::npos) {
        char byte;
        if (!Wait(fd_, POLLIN, 5000) || recv(fd_, &byte, 1, 0) != 1) return false;
        answer += byte;
      }
      if (answer.find(" 101 ") == std::string::npos) return false;
    } else {
      ssl_ = SSL_new(GuestContext());
      SSL_set_fd(ssl_, fd_);
      if (SSL_connect(ssl_) != 1) return false;
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // Reads what has come, keeping whole lines decoded; false once ended.
  bool Drain() {
    char buffer[16384];
    for (;;) {
      ssize_t got;
      if (ssl_ != nullptr) {
        size_t read = 0;
        const int result = SSL_read_ex(ssl_, buffer, sizeof buffer, &read);
        if (result != 1) {
          const int error = SSL_get_error(ssl_, result);
          ERR_clear_error();
          if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return ok_;
          return Fail();
        }
        got = static_cast<ssize_t>(read);
      } else {
        got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return ok_;
        if (got <= 0) return Fail();
        Unframe(buffer, static_cast<size_t>(got));
        continue;
      }
      received_.append(buffer, static_cast<size_t>(got));
    }
  }
  // The next whole line received, decoded; nothing when none is there.
  std::optional<std::string> TakeLine() {
    const size_t end = received_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      return DecodeString(line);
    } catch (...) {
      return std::string();
    }
  }

  // Sends a KeyUpdate that asks for one back.
  bool KeyUpdate(Clock::time_point deadline) {
    if (SSL_key_update(ssl_, SSL_KEY_UPDATE_REQUESTED) != 1) ERR_clear_error();
    for (;;) {
      const int result = SSL_do_handshake(ssl_);
      if (result == 1) return true;
      const int error = SSL_get_error(ssl_, result);
      ERR_clear_error();
      if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return Fail();
      if (!Drain() || Clock::now() >= deadline) return false;
      Wait(fd_, POLLOUT, 50);
    }
  }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }

  bool SendPart(std::string_view part, Clock::time_point deadline) {
    std::string framed;
    if (ssl_ == nullptr) {
      framed = Frame(part);
      part = framed;
    }
    while (!part.empty()) {
      if (ssl_ != nullptr) {
        size_t written = 0;
        const int result = SSL_write_ex(ssl_, part.data(), part.size(), &written);
        if (result == 1) return true;
        const int error = SSL_get_error(ssl_, result);
        ERR_clear_error();
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return Fail();
      } else {
        const ssize_t sent = send(fd_, part.data(), part.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
          part.remove_prefix(static_cast<size_t>(sent));
          continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return Fail();
      }
      if (!Drain() || Clock::now() >= deadline) return false;
      Wait(fd_, POLLOUT, 50);
    }
    return true;
  }

  // A masked binary frame (the mask is zero: the bytes go as they are).
  static std::string Frame(std::string_view payload) {
    std::string frame;
    frame += '\x82';
    if (payload.size() < 126) {
      frame += static_cast<char>(0x80 | payload.size());
    } else {
      frame += '\xfe';
      frame += static_cast<char>(payload.size() >> 8);
      frame += static_cast<char>(payload.size());
    }
    frame.append(4, '\0');
    frame += payload;
    return frame;
  }

  // Takes the room's unmasked frames out of what was read; their binary
  // payload joins what was received.
  void Unframe(const char* bytes, size_t size) {
    frames_.append(bytes, size);
    for (;;) {
      if (frames_.size() < 2) return;
      const auto length7 = static_cast<uint8_t>(frames_[1]) & 0x7F;
      size_t header = 2;
      uint64_t length = length7;
      if (length7 == 126) {
        if (frames_.size() < 4) return;
        length = (uint64_t{static_cast<uint8_t>(frames_[2])} << 8) | static_cast<uint8_t>(frames_[3]);
        header = 4;
      } else if (length7 == 127) {
        if (frames_.size() < 10) return;
        length = 0;
        for (size_t i = 2; i < 10; ++i) length = (length << 8) | static_cast<uint8_t>(frames_[i]);
        header = 10;
      }
      if (frames_.size() < header + length) return;
      if ((frames_[0] & 0x0F) == 0x2) received_.append(frames_, header, length);
      frames_.erase(0, header + length);
    }
  }

  int fd_;
  SSL* ssl_ = nullptr;
  bool ok_ = false;
  std::string received_;
  std::string frames_;
};

struct Counts {
  std::atomic<uint64_t> sent{0};        // KeyUpdates, or one-byte records or frames
  std::atomic<uint64_t> connections{0};  // set up, the first eight included
  std::atomic<uint64_t> ended{0};        // ended by the host
};

void Attack(Mode mode, uint16_t port, int number, Clock::time_point end, Counts& counts) {
  // Other machines' processors would run the attack: here it shares two
  // cores with the host and the honest guests, so it yields to them.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  const std::string nick = EncodeString("flood" + std::to_string(number)) + "\r\n";
  const std::string line = EncodeString(std::string(1200, 'a')) + "\r\n";
  while (Clock::now() < end) {
    Peer peer("127.0.0.2", port, mode == Mode::kTinyFrames);
    if (!peer.Ok()) {
      std::this_thread::sleep_for(100ms);  // refused: connecting too often
      continue;
    }
    counts.connections.fetch_add(1);
    if (!peer.Send(nick, nick.size(), end)) {
      if (Clock::now() < end) counts.ended.fetch_add(1);
      continue;
    }
    while (Clock::now() < end) {
      bool alive;
      if (mode == Mode::kKeyUpdate) {
        alive = peer.KeyUpdate(end) && peer.Drain();
        counts.sent.fetch_add(1);
      } else {
        alive = peer.Send(line, 1, end);
        counts.sent.fetch_add(line.size());
      }
      while (peer.TakeLine()) {
      }
      if (!alive) {
        if (Clock::now() < end) counts.ended.fetch_add(1);
        break;
      }
    }
  }
}

// An honest TLS guest: a line every 200 ms, each echo's delay noted.
struct Honest {
  std::vector<double> echoMs;
  int unanswered = 0;  // lines whose echo had not come at the end
  bool ended = false;  // the host ended it
};

void Talk(const char* from, const char* name, uint16_t port, Clock::time_point end, Honest& out) {
  Peer peer(from, port, false);
  const std::string nick = EncodeString(name) + "\r\n";
  if (!peer.Ok() || !peer.Send(nick, nick.size(), end)) {
    out.ended = true;
    return;
  }
  // Its own arrival first: a login waits for the roster's pace, which is
  // no echo's delay.
  const Clock::time_point arrived = Clock::now() + 5s;
  bool in = false;
  while (!in && Clock::now() < arrived) {
    Wait(peer.Fd(), POLLIN, 10);
    if (!peer.Drain()) break;
    while (const std::optional<std::string> line = peer.TakeLine()) {
      if (line->find(name) != std::string::npos) in = true;
    }
  }
  int number = 0;
  std::deque<std::pair<std::string, Clock::time_point>> waiting;  // sent, echo not yet seen, in order
  Clock::time_point next = Clock::now();
  while (Clock::now() < end) {
    if (Clock::now() >= next) {
      // The number ends with a blank, so that "7 " is never found in "17 ".
      const std::string text = std::string(name) + " says " + std::to_string(number++) + " .";
      const std::string bytes = EncodeString(text) + "\r\n";
      waiting.emplace_back(text, Clock::now());
      if (!peer.Send(bytes, bytes.size(), end)) break;
      next += 200ms;
    }
    Wait(peer.Fd(), POLLIN, 10);
    if (!peer.Drain()) break;
    while (const std::optional<std::string> line = peer.TakeLine()) {
      if (!waiting.empty() && line->find(waiting.front().first) != std::string::npos) {
        out.echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - waiting.front().second).count());
        waiting.pop_front();
      }
    }
  }
  if (Clock::now() < end) out.ended = true;
  out.unanswered = static_cast<int>(waiting.size());
}

// A figure of the process from /proc/PID/status ("Threads") or the number
// of its descriptors.
int StatusFigure(int pid, const char* name) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  const std::string format = std::string(name) + ": %d";
  char line[256];
  int value = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format.c_str(), &value) == 1) break;
  }
  std::fclose(status);
  return value;
}

int Descriptors(int pid) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++count;
  return count;
}

double Seconds(const load::CpuTime& time) { return static_cast<double>(time.userNs + time.systemNs) / 1e9; }

int Run(const char* program, Mode mode, int seconds) {
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("record_flood." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // A port the system picks, held bound (address reuse, no listener) until
  // the host has bound it too.
  const int reserved = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(reserved, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(reserved, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(reserved, reinterpret_cast<sockaddr*>(&address), &size);
  const uint16_t port = ntohs(address.sin_port);

  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  const std::string portText = std::to_string(port);
  const std::string keyFile = (folder / "host.key").string();
  std::vector<std::string> arguments = {program, "--port", portText, "--listen", "127.0.0.1", "--address",
                                        "127.0.0.1", "--tls-key", keyFile};
  if (mode == Mode::kTinyFrames) arguments.push_back("--web");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program);
    return 1;
  }
  close(output[1]);
  // Its debug lines are read to the end, so that it never waits on them;
  // the token line says it listens.
  std::atomic<bool> listening{false};
  std::thread debug([&] {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
      if (!listening.load()) {
        text.append(buffer, static_cast<size_t>(got));
        if (text.find("Address:YS") != std::string::npos) listening.store(true);
      }
    }
  });
  for (int i = 0; i < 500 && !listening.load(); ++i) std::this_thread::sleep_for(10ms);
  close(reserved);
  if (!listening.load()) {
    std::fprintf(stderr, "the host did not start\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    debug.join();
    return 1;
  }

  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::seconds(seconds);
  const load::CpuTime before = load::CpuTimeOf(pid);
  Counts counts;
  Honest first;
  Honest second;
  std::vector<std::thread> threads;
  threads.emplace_back(Talk, "127.0.0.3", "honest1", port, end, std::ref(first));
  threads.emplace_back(Talk, "127.0.0.4", "honest2", port, end, std::ref(second));
  std::this_thread::sleep_for(500ms);  // the honest guests are in first
  for (int i = 0; i < 8 && mode != Mode::kQuiet; ++i) threads.emplace_back(Attack, mode, port, i, end, std::ref(counts));
  // Threads and descriptors halfway, while the attack runs.
  std::this_thread::sleep_until(start + (end - start) / 2);
  const int hostThreads = StatusFigure(pid, "Threads");
  const int hostDescriptors = Descriptors(pid);
  for (std::thread& thread : threads) thread.join();
  const load::CpuTime after = load::CpuTimeOf(pid);
  const uint64_t peakKib = load::PeakResidentKib(pid);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  debug.join();
  std::filesystem::remove_all(folder);

  std::vector<double> echo = first.echoMs;
  echo.insert(echo.end(), second.echoMs.begin(), second.echoMs.end());
  std::sort(echo.begin(), echo.end());
  const auto at = [&](double share) { return echo.empty() ? 0.0 : echo[std::min(echo.size() - 1, size_t(share * echo.size()))]; };
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("mode %s, %d s: host CPU %.2f s (user %.2f, system %.2f) in %.1f s wall; peak RSS %.1f MiB; %d threads and %d descriptors halfway\n",
              kModeNames[static_cast<int>(mode)],
              seconds, Seconds({after.userNs - before.userNs, after.systemNs - before.systemNs}),
              static_cast<double>(after.userNs - before.userNs) / 1e9,
              static_cast<double>(after.systemNs - before.systemNs) / 1e9, wall, static_cast<double>(peakKib) / 1024,
              hostThreads, hostDescriptors);
  if (mode != Mode::kQuiet) std::printf("attack: %llu %s sent, %llu connections set up, %llu ended by the host\n",
              static_cast<unsigned long long>(counts.sent.load()),
              mode == Mode::kKeyUpdate ? "KeyUpdates" : mode == Mode::kTinyRecords ? "one-byte records" : "one-byte frames",
              static_cast<unsigned long long>(counts.connections.load()),
              static_cast<unsigned long long>(counts.ended.load()));
  std::printf("honest echo: %zu echoes, median %.1f ms, p99 %.1f ms, max %.1f ms; %d unanswered at the end; %d ended\n",
              echo.size(), at(0.5), at(0.99), echo.empty() ? 0.0 : echo.back(), first.unanswered + second.unanswered,
              int(first.ended) + int(second.ended));
  return 0;
}

}  // namespace
}  // namespace yoriba

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s HOST_PROGRAM quiet|keyupdate|tiny-records|tiny-frames [SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[2];
  yoriba::Mode chosen;
  if (mode == "keyupdate") {
    chosen = yoriba::Mode::kKeyUpdate;
  } else if (mode == "tiny-records") {
    chosen = yoriba::Mode::kTinyRecords;
  } else if (mode == "tiny-frames") {
    chosen = yoriba::Mode::kTinyFrames;
  } else if (mode == "quiet") {
    chosen = yoriba::Mode::kQuiet;
  } else {
    std::fprintf(stderr, "unknown mode %s\n", argv[2]);
    return 2;
  }
  return yoriba::Run(argv[1], chosen, argc > 3 ? std::atoi(argv[3]) : 18);
}
