/*
 * Plays all guests of a load run from one thread over one epoll instance and measures how the
 * speakers' lines reach the others. Run first connects and logs in the guests, then sets
 * measuring_ and sends probes until all are delivered, the deadline passes or the lines stop
 * coming. Received bytes go from Receive through TakeLine and Inspect to Account, which does the
 * counting; sent bytes go from Pump through Send, with Flush writing what the socket did not take
 * at first. The sockets stay open until the run object is destroyed.
 */
#include "load_run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "codec/base64.h"
#include "load_lines.h"
#include "process_status.h"
#include "text/convert_error.h"

namespace yoriba::load {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
// With everything sent, a run ends when no line has arrived for this long.
constexpr uint64_t kIdleNs = 5 * kNsPerSecond;
// A speaker at full speed hands over at most this many lines before the
// program looks at its receivers again.
constexpr int kBurst = 32;
constexpr size_t kReceiveBufferSize = 256 << 10;

// Senders and receivers live in this one process, so stamps from this clock can be subtracted
// directly.
uint64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

enum class Reading { kAll, kStopped, kSlow };

// The index is the guest's place in guests_, the number in its nickname, the speaker number in its
// probes and the tag on its epoll events.
struct Guest {
  int index = 0;
  Reading reading = Reading::kAll;  // from the clock start on
  int fd = -1;
  bool connecting = true;
  bool firstLine = false;
  bool fullRoster = false;
  bool closed = false;
  bool watchingWrite = false;
  std::string partial;          // the start of a line still without its LF
  std::string pending;          // bytes the socket has not taken yet
  uint32_t nextSequence = 0;    // speakers: the next line to send
};

// Good for a single Run: neither the guests nor the counters are reset.
class LoadRun {
 public:
  explicit LoadRun(const LoadOptions& options);
  ~LoadRun();
  LoadResult Run();

 private:
  bool Open(Guest& guest);
  void Watch(Guest& guest, bool write);
  void Close(Guest& guest);
  void Poll(int timeoutMs);
  void HandleEvent(Guest& guest, uint32_t events);
  void Receive(Guest& guest);
  void TakeLine(Guest& guest, std::string_view line, uint64_t receivedNs);
  void Inspect(const Guest& receiver, std::string_view text, uint64_t receivedNs);
  void Account(const Guest& receiver, const Probe& probe, uint64_t receivedNs);
  void Send(Guest& guest, std::string_view bytes);
  void Flush(Guest& guest);
  bool Pumpable(const Guest& speaker, uint64_t now) const;
  void Pump(Guest& speaker);
  uint64_t DueNs(const Guest& speaker, uint32_t sequence) const;
  std::string Framed(std::string_view text) const;
  bool Speaker(const Guest& guest) const { return guest.index < options_.speakers; }
  bool Laggard(const Guest& guest) const { return guest.reading != Reading::kAll; }
  void StartLagging();
  void ReadSlowly(uint64_t now);
  bool PastDeadline() const { return NowNs() > deadlineNs_; }

  const LoadOptions options_;
  const uint64_t intervalNs_;  // paced: between two lines of one speaker
  const size_t fullRosterLength_;
  const std::string padding_;
  int epoll_ = -1;
  // Sized once in the constructor and not resized later, so the indexes that epoll hands back stay
  // valid.
  std::vector<Guest> guests_;
  // One buffer for all guests. A view into it holds only until the next recv, so the rest of an
  // unfinished line is copied to the guest's partial.
  std::unique_ptr<char[]> buffer_{new char[kReceiveBufferSize]};
  uint64_t deadlineNs_ = 0;
  uint64_t clockStartNs_ = 0;
  CpuTime hostCpuAtStart_;
  uint64_t lastDeliveryNs_ = 0;
  bool measuring_ = false;
  uint64_t nextSlowReadNs_ = 0;
  int firstLines_ = 0;
  int fullRosters_ = 0;
  LoadResult result_;
  std::vector<bool> seen_;             // [receiver][speaker][sequence]
  std::vector<int64_t> lastSequence_;  // [receiver][speaker], -1 before the first
  std::vector<uint64_t> latenciesNs_;
};

LoadRun::LoadRun(const LoadOptions& options)
    : options_(options),
      intervalNs_(options.ratePerSpeaker > 0
                      ? static_cast<uint64_t>(kNsPerSecond / options.ratePerSpeaker)
                      : 0),
      fullRosterLength_(FullRosterLineLength(options.guests)),
      padding_(static_cast<size_t>(options.paddingBytes), '.') {
  guests_.resize(static_cast<size_t>(options.guests));
  for (int i = 0; i < options.guests; ++i) guests_[static_cast<size_t>(i)].index = i;
  // The laggards take the last places, the stopped ones first: with 10 guests, 1 stopped and 2
  // slow, guest 7 stops and guests 8 and 9 read slowly.
  const int laggards = options.stoppedReaders + options.slowReaders;
  for (int i = 0; i < laggards; ++i) {
    guests_[static_cast<size_t>(options.guests - laggards + i)].reading =
        i < options.stoppedReaders ? Reading::kStopped : Reading::kSlow;
  }
}

LoadRun::~LoadRun() {
  for (Guest& guest : guests_) {
    if (guest.fd >= 0) close(guest.fd);
  }
  if (epoll_ >= 0) close(epoll_);
}

std::string LoadRun::Framed(std::string_view text) const {
  if (options_.raw) return std::string(text) + "\n";
  return EncodeString(text) + "\r\n";
}

// On false, result_.failure says why and Run gives up. The socket does not block, so connect
// normally reports EINPROGRESS and HandleEvent learns the outcome.
bool LoadRun::Open(Guest& guest) {
  guest.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (guest.fd < 0) {
    result_.failure = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // Each line is one small write; without this, a line sent while the
  // previous one is unacknowledged would wait for the acknowledgement.
  const int on = 1;
  setsockopt(guest.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (Laggard(guest)) {
    // A small window, so that the host's writes to it back up soon.
    const int small = 4096;
    // Has to come before connect, because the window scale is settled in the TCP handshake.
    setsockopt(guest.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  if (inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr) != 1) {
    result_.failure = "not an IPv4 address: " + options_.address;
    return false;
  }
  if (connect(guest.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    result_.failure = std::string("connect: ") + std::strerror(errno);
    return false;
  }
  // The nickname goes out as soon as the connection is up, without waiting
  // for the greeting, as a guest does.
  if (!options_.raw) guest.pending = Framed(Nickname(guest.index));
  epoll_event event{};
  // EPOLLOUT announces the end of the connect. Setting watchingWrite to match lets the first Flush
  // see a change and drop it again.
  event.events = EPOLLIN | EPOLLOUT;
  event.data.u32 = static_cast<uint32_t>(guest.index);
  guest.watchingWrite = true;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, guest.fd, &event);
  return true;
}

// Makes the system call only when the wish to write changes. Once measuring has begun, a laggard
// must not get EPOLLIN back here, or it would be read at full speed again.
void LoadRun::Watch(Guest& guest, bool write) {
  if (guest.closed || guest.watchingWrite == write) return;
  epoll_event event{};
  event.events = (measuring_ && Laggard(guest) ? 0u : EPOLLIN) | (write ? EPOLLOUT : 0u);
  event.data.u32 = static_cast<uint32_t>(guest.index);
  epoll_ctl(epoll_, EPOLL_CTL_MOD, guest.fd, &event);
  guest.watchingWrite = write;
}

// May be called repeatedly; only the first call counts. The descriptor stays open for the
// destructor to close, so its number cannot pass to another socket meanwhile.
void LoadRun::Close(Guest& guest) {
  if (guest.closed) return;
  guest.closed = true;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, guest.fd, nullptr);
  if (measuring_ && Laggard(guest)) {
    ++result_.laggardsEnded;
  } else {
    ++result_.disconnected;
  }
}

// Sets the mask directly, because Watch would return early with the write side unchanged. epoll
// reports EPOLLERR and EPOLLHUP even for an empty mask, so a connection reset by the host is still
// noticed.
void LoadRun::StartLagging() {
  for (Guest& guest : guests_) {
    if (!Laggard(guest) || guest.closed) continue;
    // From now on its socket is read only by ReadSlowly, or not at all.
    epoll_event event{};
    event.events = guest.watchingWrite ? EPOLLOUT : 0u;
    event.data.u32 = static_cast<uint32_t>(guest.index);
    epoll_ctl(epoll_, EPOLL_CTL_MOD, guest.fd, &event);
  }
}

// Reads a tenth of the rate ten times a second, 100 bytes at a time for a rate of 1000, and throws
// the bytes away. The next turn counts from now, so turns missed during a busy stretch are not
// made up.
void LoadRun::ReadSlowly(uint64_t now) {
  constexpr uint64_t kTickNs = kNsPerSecond / 10;
  if (now < nextSlowReadNs_) return;
  nextSlowReadNs_ = now + kTickNs;
  // At least 1: a recv of 0 bytes returns 0, which would look like the end of the connection.
  const size_t bytes = static_cast<size_t>(std::max(1, options_.slowReaderBytesPerSecond / 10));
  for (Guest& guest : guests_) {
    if (guest.reading != Reading::kSlow || guest.closed) continue;
    const ssize_t count = recv(guest.fd, buffer_.get(), std::min(bytes, kReceiveBufferSize), MSG_DONTWAIT);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) Close(guest);
  }
}

void LoadRun::Poll(int timeoutMs) {
  epoll_event events[256];
  // An interrupted wait gives -1 and the loop handles nothing. Events beyond 256 are reported by
  // the next call.
  const int count = epoll_wait(epoll_, events, 256, timeoutMs);
  for (int i = 0; i < count; ++i) {
    HandleEvent(guests_[events[i].data.u32], events[i].events);
  }
}

void LoadRun::HandleEvent(Guest& guest, uint32_t events) {
  if (guest.closed) return;
  if (guest.connecting) {
    if ((events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) == 0) return;
    int error = 0;
    socklen_t size = sizeof error;
    // A connect that did not finish at once leaves its outcome in SO_ERROR; being writable alone
    // does not mean that it worked.
    getsockopt(guest.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      result_.failure = "connect of guest " + std::to_string(guest.index) + ": " + std::strerror(error);
      Close(guest);
      return;
    }
    guest.connecting = false;
    Flush(guest);
    // Bytes that arrived with this event are not lost: epoll is level-triggered here and reports
    // them again.
    return;
  }
  if (events & (EPOLLIN | EPOLLERR | EPOLLHUP)) Receive(guest);
  // Tested again because Receive may just have closed the guest.
  if ((events & EPOLLOUT) && !guest.closed) {
    Flush(guest);
    if (measuring_ && Speaker(guest)) Pump(guest);
  }
}

// Does one recv per event, so a busy guest cannot hold up the others; what remains triggers the
// next Poll.
void LoadRun::Receive(Guest& guest) {
  const ssize_t count = recv(guest.fd, buffer_.get(), kReceiveBufferSize, 0);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count <= 0) {
    // A lost connection ends the run only before measuring; after that Close merely counts it. An
    // earlier failure text is kept.
    if (!measuring_ && result_.failure.empty()) {
      result_.failure = "the host closed the connection of guest " + std::to_string(guest.index);
    }
    Close(guest);
    return;
  }
  // Taken once, before any decoding, so the work on the earlier lines of this read does not add to
  // the latency of the later ones.
  const uint64_t receivedNs = NowNs();
  std::string_view data(buffer_.get(), static_cast<size_t>(count));
  // Finishes the line begun in an earlier read: with "ab" held and "c\nde" arriving, "abc" is
  // taken and "de" goes on to the loop, which leaves it as the new partial.
  if (!guest.partial.empty()) {
    const size_t lineFeed = data.find('\n');
    if (lineFeed == std::string_view::npos) {
      guest.partial.append(data);
      return;
    }
    guest.partial.append(data.substr(0, lineFeed));
    TakeLine(guest, guest.partial, receivedNs);
    guest.partial.clear();
    data.remove_prefix(lineFeed + 1);
  }
  for (;;) {
    const auto* lineFeed = static_cast<const char*>(std::memchr(data.data(), '\n', data.size()));
    if (lineFeed == nullptr) break;
    const size_t length = static_cast<size_t>(lineFeed - data.data());
    TakeLine(guest, data.substr(0, length), receivedNs);
    data.remove_prefix(length + 1);
  }
  guest.partial.assign(data);
}

// Any first line, whatever it says, counts as the sign that lets Run open further connections.
void LoadRun::TakeLine(Guest& guest, std::string_view line, uint64_t receivedNs) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!guest.firstLine) {
    guest.firstLine = true;
    ++firstLines_;
  }
  if (options_.raw) {
    Inspect(guest, line, receivedNs);
    return;
  }
  // Rosters are long and never carry a probe: only their length is looked at.
  if (line.starts_with(kEncodedRosterPrefix)) {
    // Equal length means that all guests are listed by nickname. Each guest counts once, however
    // many full rosters it gets.
    if (line.size() == fullRosterLength_ && !guest.fullRoster) {
      guest.fullRoster = true;
      ++fullRosters_;
    }
    return;
  }
  try {
    Inspect(guest, DecodeString(line), receivedNs);
  } catch (const EConvertError&) {
    // A line that is not Base64 is counted, during login too, and does not end the run.
    ++result_.garbled;
  }
}

void LoadRun::Inspect(const Guest& receiver, std::string_view text, uint64_t receivedNs) {
  Probe probe;
  const ProbeSearch search = FindProbe(text, probe);
  if (measuring_) result_.garbled += static_cast<uint64_t>(search.garbled);
  if (search.found) Account(receiver, probe, receivedNs);
}

void LoadRun::Account(const Guest& receiver, const Probe& probe, uint64_t receivedNs) {
  const auto speakers = static_cast<uint32_t>(options_.speakers);
  const auto lines = static_cast<uint32_t>(options_.linesPerSpeaker);
  // Without this, lines seen during login would reach seen_ before it has its size.
  if (!measuring_ || Laggard(receiver)) return;
  // Damaged text can still parse as a probe. The limits on speaker and sequence keep the indexes
  // below inside their vectors; the times must lie between the clock start and this read.
  if (probe.speaker >= speakers || probe.sequence >= lines || probe.sentNs < clockStartNs_ ||
      probe.sentNs > receivedNs) {
    ++result_.garbled;
    return;
  }
  // A plain relay never sends a line back to its sender.
  if (options_.raw && probe.speaker == static_cast<uint32_t>(receiver.index)) return;
  const size_t stream = static_cast<size_t>(receiver.index) * speakers + probe.speaker;
  const size_t slot = stream * lines + probe.sequence;
  if (seen_[slot]) {
    ++result_.duplicated;
    return;
  }
  seen_[slot] = true;
  ++result_.delivered;
  // Counts the lines that come after a higher one: 0, 2, 1, 3 gives one reordered line. The start
  // value -1 is below any sequence, so the first line never counts.
  if (probe.sequence < lastSequence_[stream]) {
    ++result_.reordered;
  } else {
    lastSequence_[stream] = probe.sequence;
  }
  latenciesNs_.push_back(receivedNs > probe.sentNs ? receivedNs - probe.sentNs : 0);
  lastDeliveryNs_ = receivedNs;
}

// Writes at once only if nothing is waiting; otherwise the new bytes go behind the pending ones,
// or lines would overtake each other or mix.
void LoadRun::Send(Guest& guest, std::string_view bytes) {
  ssize_t written = 0;
  if (guest.pending.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error that closes this guest,
    // instead of a SIGPIPE that ends the program.
    written = send(guest.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0) {
      if (errno != EAGAIN && errno != EINTR) {
        Close(guest);
        return;
      }
      written = 0;
    }
  }
  if (static_cast<size_t>(written) < bytes.size()) {
    guest.pending.append(bytes.substr(static_cast<size_t>(written)));
    Watch(guest, true);
  }
}

void LoadRun::Flush(Guest& guest) {
  if (!guest.pending.empty()) {
    const ssize_t written = send(guest.fd, guest.pending.data(), guest.pending.size(), MSG_NOSIGNAL);
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      Close(guest);
      return;
    }
    if (written > 0) guest.pending.erase(0, static_cast<size_t>(written));
  }
  // Write interest goes as soon as nothing is pending; a socket with room is always writable, and
  // epoll_wait would then return at once each time.
  Watch(guest, !guest.pending.empty());
}

uint64_t LoadRun::DueNs(const Guest& speaker, uint32_t sequence) const {
  // Speakers are spread evenly over one interval so that they do not all
  // speak at the same instant.
  const uint64_t phase = intervalNs_ * static_cast<uint64_t>(speaker.index) /
                         static_cast<uint64_t>(options_.speakers);
  return clockStartNs_ + phase + intervalNs_ * sequence;
}

// Asking for an empty pending lets a full socket hold its speaker back, so at most one line per
// speaker waits in memory.
bool LoadRun::Pumpable(const Guest& speaker, uint64_t now) const {
  return !speaker.closed && speaker.pending.empty() &&
         speaker.nextSequence < static_cast<uint32_t>(options_.linesPerSpeaker) &&
         (intervalNs_ == 0 || DueNs(speaker, speaker.nextSequence) <= now);
}

void LoadRun::Pump(Guest& speaker) {
  for (int burst = 0; burst < kBurst; ++burst) {
    const uint64_t now = NowNs();
    if (!Pumpable(speaker, now)) return;
    // Carries the moment of the handover and not the due time, so a late start is not part of the
    // latency, while time spent in pending is.
    const Probe probe{static_cast<uint32_t>(speaker.index), speaker.nextSequence, now};
    Send(speaker, Framed(padding_ + ProbeText(probe)));
    ++speaker.nextSequence;
    ++result_.sent;
  }
}

LoadResult LoadRun::Run() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  const uint64_t startNs = NowNs();
  // One deadline covers both login and measuring, so a slow login leaves less time for the lines.
  deadlineNs_ = startNs + static_cast<uint64_t>(options_.timeLimitSeconds * kNsPerSecond);

  // Log in a few guests at a time: each new connection waits until those
  // before it have their first line, so the listen backlog never overflows.
  int opened = 0;
  while (firstLines_ < options_.guests) {
    while (opened < options_.guests && opened - firstLines_ < options_.connectWindow) {
      if (!Open(guests_[static_cast<size_t>(opened)])) return result_;
      ++opened;
    }
    Poll(50);
    if (!result_.failure.empty()) return result_;
    if (PastDeadline()) {
      result_.failure = "time limit reached while connecting";
      return result_;
    }
  }
  // On the wire a guest is in once a roster lists every guest by nickname.
  while (!options_.raw && fullRosters_ < options_.guests) {
    // The short timeout brings the loop back to the deadline test even when no guest receives
    // anything.
    Poll(50);
    if (!result_.failure.empty()) return result_;
    if (PastDeadline()) {
      result_.failure = "time limit reached while logging in";
      return result_;
    }
  }
  result_.connected = firstLines_;
  result_.loginSeconds = static_cast<double>(NowNs() - startNs) / kNsPerSecond;

  const size_t streams = guests_.size() * static_cast<size_t>(options_.speakers);
  // One flag for each receiver, speaker and line: 100 guests, 10 speakers and 1000 lines make a
  // million. Must be done before measuring_ is set, since Account then starts to index it.
  seen_.assign(streams * static_cast<size_t>(options_.linesPerSpeaker), false);
  lastSequence_.assign(streams, -1);
  const uint64_t perSpeaker = static_cast<uint64_t>(options_.linesPerSpeaker);
  const uint64_t receivers = guests_.size() - static_cast<uint64_t>(options_.stoppedReaders + options_.slowReaders);
  // Laggards are left out, and a plain relay does not echo to the sender: 10 guests, 1 speaker and
  // 100 lines give 1000 deliveries, or 900 with --raw.
  result_.expected = static_cast<uint64_t>(options_.speakers) * perSpeaker *
                     (options_.raw ? receivers - 1 : receivers);
  // Room for all latencies up front, so that the vector does not grow and copy in the middle of
  // the measurement.
  latenciesNs_.reserve(result_.expected);

  measuring_ = true;
  StartLagging();
  // Taken before the first Pump, as Account turns away probes stamped earlier and DueNs counts
  // from here.
  clockStartNs_ = NowNs();
  if (options_.hostPid > 0) hostCpuAtStart_ = CpuTimeOf(options_.hostPid);
  lastDeliveryNs_ = clockStartNs_;
  const uint64_t totalLines = static_cast<uint64_t>(options_.speakers) * perSpeaker;
  for (;;) {
    for (int s = 0; s < options_.speakers; ++s) Pump(guests_[static_cast<size_t>(s)]);
    const uint64_t now = NowNs();
    ReadSlowly(now);
    if (result_.delivered == result_.expected) break;
    if (now > deadlineNs_) {
      result_.timedOut = true;
      break;
    }
    const bool allSent = result_.sent == totalLines;
    if (allSent && now - lastDeliveryNs_ > kIdleNs) break;
    int timeoutMs = 50;
    for (int s = 0; s < options_.speakers; ++s) {
      const Guest& speaker = guests_[static_cast<size_t>(s)];
      // These need no timer: waiting bytes are woken by EPOLLOUT, and closed or finished speakers
      // have nothing due.
      if (!speaker.pending.empty() || speaker.closed ||
          speaker.nextSequence >= static_cast<uint32_t>(options_.linesPerSpeaker)) {
        continue;
      }
      const uint64_t due = intervalNs_ == 0 ? now : DueNs(speaker, speaker.nextSequence);
      // Rounds up to whole milliseconds, 1.2 ms to 2; rounding down would make the loop spin with
      // a timeout of 0 just before a line is due.
      const int untilDue = due <= now ? 0 : static_cast<int>((due - now + 999'999) / 1'000'000);
      timeoutMs = std::min(timeoutMs, untilDue);
    }
    Poll(timeoutMs);
  }
  // Ends at the last delivery, so the idle wait that closes a run with lost lines does not lower
  // its rate. With a timeout or no delivery at all, the present moment is used.
  const uint64_t endNs = result_.delivered > 0 && !result_.timedOut ? lastDeliveryNs_ : NowNs();
  result_.wallSeconds = static_cast<double>(endNs - clockStartNs_) / kNsPerSecond;
  if (options_.hostPid > 0) {
    result_.hostPeakKib = PeakResidentKib(options_.hostPid);
    const CpuTime hostCpu = CpuTimeOf(options_.hostPid);
    // The difference from the reading at the clock start leaves out what the host spent on the
    // logins.
    result_.hostUserNs = hostCpu.userNs - hostCpuAtStart_.userNs;
    result_.hostSystemNs = hostCpu.systemNs - hostCpuAtStart_.systemNs;
  }

  if (!latenciesNs_.empty()) {
    std::sort(latenciesNs_.begin(), latenciesNs_.end());
    // Picks an existing value by rank, cutting the fraction off: of 1000 sorted latencies, p50 is
    // at index 499 and p99 at 989.
    const auto at = [&](double fraction) {
      return latenciesNs_[static_cast<size_t>(fraction * static_cast<double>(latenciesNs_.size() - 1))];
    };
    result_.p50Ns = at(0.50);
    result_.p99Ns = at(0.99);
    result_.maxNs = latenciesNs_.back();
  }
  return result_;
}

}  // namespace

// The run object lives only for this call, and its destructor closes all sockets before the caller
// gets to use the result.
LoadResult RunLoad(const LoadOptions& options) {
  LoadRun run(options);
  return run.Run();
}

}  // namespace yoriba::load
