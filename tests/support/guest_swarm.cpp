/*
 * Drives many non-blocking client sockets from the calling thread. Connect and SendRaw start work
 * at once where the socket allows it, and what remains is finished by PumpUntil, which the other
 * pump methods and Arrive build on. OnWritable completes connects and drains the outgoing bytes;
 * OnReadable cuts the incoming bytes into lines, and Intern turns each into a number shared by all
 * guests. A guest keeps its number and its lines after its socket is closed, so nothing is ever
 * removed from guests_.
 */
#include "support/guest_swarm.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "codec/base64.h"
#include "support/socket_address.h"
#include "text/convert_error.h"

namespace yoriba::test {

using Clock = std::chrono::steady_clock;

GuestSwarm::GuestSwarm(uint16_t port) : GuestSwarm("127.0.0.1", port) {}

GuestSwarm::GuestSwarm(const char* hostAddress, uint16_t port) : host_(SocketAddress(hostAddress, port)) {}

void GuestSwarm::ConnectFrom(const char* address) {
  // Port 0 leaves the choice of local port to the system, so many guests can share the address.
  const sockaddr_storage from = SocketAddress(address, 0);
  if (from.ss_family != host_.ss_family) throw std::runtime_error(std::string("bad address ") + address);
  from_ = from;
}

GuestSwarm::~GuestSwarm() {
  for (Guest& guest : guests_) Drop(guest);
}

size_t GuestSwarm::Connect(int receiveBuffer) {
  Guest guest;
  guest.fd = socket(host_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (guest.fd < 0) throw std::runtime_error("socket: out of descriptors?");
  // Set before connect, because TCP settles the window scale in the handshake.
  if (receiveBuffer > 0) {
    setsockopt(guest.fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  if (from_.ss_family != 0 && bind(guest.fd, reinterpret_cast<const sockaddr*>(&from_), SizeOf(from_)) != 0) {
    throw std::runtime_error("bind: source address");
  }
  // A non-blocking connect normally reports EINPROGRESS, and OnWritable learns the outcome later.
  // One that fails at once still takes a number, with fd -1, so that callers' numbering holds.
  if (connect(guest.fd, reinterpret_cast<const sockaddr*>(&host_), SizeOf(host_)) == 0) {
    guest.connected = true;
  } else if (errno != EINPROGRESS) {
    ++failedConnects_;
    ::close(guest.fd);
    guest.fd = -1;
  }
  guests_.push_back(std::move(guest));
  return guests_.size() - 1;
}

size_t GuestSwarm::Arrive(size_t count, const std::function<std::string(size_t)>& firstLine,
                          std::chrono::milliseconds wait, size_t inFlight) {
  const size_t first = guests_.size();
  const auto deadline = Clock::now() + wait;
  // Counts the new guests that are open and have no line yet. Failed and ended ones are left out,
  // or they would occupy the inFlight places until the deadline.
  const auto waiting = [&] {
    size_t n = 0;
    for (size_t g = first; g < guests_.size(); ++g) {
      if (guests_[g].fd >= 0 && !guests_[g].ended && guests_[g].lines.empty()) ++n;
    }
    return n;
  };
  while (guests_.size() < first + count && Clock::now() < deadline) {
    while (guests_.size() < first + count && waiting() < inFlight) {
      const size_t guest = Connect();
      const std::string line = firstLine(guest);
      // The connect may still be under way; the line then stays queued until OnWritable sees it
      // completed.
      if (!line.empty()) SendLine(guest, line);
    }
    PumpFor(std::chrono::milliseconds(2));
  }
  // The deadline may have passed by now: PumpUntil checks its condition before the time, so a
  // negative wait is harmless. Guests still without a line do not change the return value.
  PumpUntil([&] { return waiting() == 0; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                deadline - Clock::now()));
  return first;
}

void GuestSwarm::SendRaw(size_t guest, std::string_view bytes) {
  Guest& g = guests_[guest];
  if (g.fd < 0) return;
  g.outgoing.append(bytes);
  // Sends what the socket takes right away; the rest goes out in later pumps.
  if (g.connected) OnWritable(g);
}

void GuestSwarm::SendLine(size_t guest, std::string_view text) {
  SendRaw(guest, EncodeString(text) + "\r\n");
}

void GuestSwarm::Reset(size_t guest) {
  Guest& g = guests_[guest];
  if (g.fd < 0) return;
  // Linger on with a time of 0 makes close() discard unsent data and send a reset instead of an
  // orderly end.
  const linger abortive{1, 0};
  setsockopt(g.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Drop(g);
}

void GuestSwarm::SetReading(size_t guest, bool reading) { guests_[guest].reading = reading; }

// Setting fd to -1 makes a second Drop do nothing. The ended flag is left alone, so that it tells
// only of connections the host ended.
void GuestSwarm::Drop(Guest& guest) {
  if (guest.fd >= 0) ::close(guest.fd);
  guest.fd = -1;
  guest.outgoing.clear();
  guest.sent = 0;
}

bool GuestSwarm::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  std::vector<pollfd> polled;
  // Skipped guests leave gaps, so owners[i] holds the guest number behind polled[i].
  std::vector<size_t> owners;
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    polled.clear();
    owners.clear();
    for (size_t g = 0; g < guests_.size(); ++g) {
      const Guest& guest = guests_[g];
      if (guest.fd < 0 || guest.ended) continue;
      short events = 0;
      if (guest.reading) events |= POLLIN;
      // An idle connected socket is nearly always writable; asking for POLLOUT without queued
      // bytes would make poll return at once and the loop spin.
      if (!guest.connected || guest.sent < guest.outgoing.size()) events |= POLLOUT;
      if (events == 0) continue;
      polled.push_back({guest.fd, events, 0});
      owners.push_back(g);
    }
    // Sleeps at most 50 ms at a time, so that a done() that depends on something other than these
    // sockets is still checked regularly.
    if (poll(polled.data(), polled.size(), static_cast<int>(std::min<int64_t>(left.count(), 50))) < 0 &&
        errno != EINTR) {
      throw std::runtime_error("poll failed");
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      Guest& guest = guests_[owners[i]];
      if (polled[i].revents & (POLLOUT | POLLERR | POLLHUP)) OnWritable(guest);
      // OnWritable may have dropped the guest after a failed connect, hence the second look at fd.
      if (guest.fd >= 0 && (polled[i].revents & (POLLIN | POLLERR | POLLHUP)) && guest.reading) {
        OnReadable(guest);
      }
    }
  }
  return true;
}

void GuestSwarm::PumpFor(std::chrono::milliseconds wait) {
  PumpUntil([] { return false; }, wait);
}

// Compares line totals across whole windows of quiet: totals of 10, 14 and 14 return true after
// the second window. The deadline is checked only between windows, so the call can overrun it by
// about one quiet.
bool GuestSwarm::PumpUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  const auto received = [this] {
    size_t lines = 0;
    for (const Guest& guest : guests_) lines += guest.lines.size();
    return lines;
  };
  size_t before = received();
  while (Clock::now() < deadline) {
    PumpFor(quiet);
    const size_t now = received();
    if (now == before) return true;
    before = now;
  }
  return false;
}

void GuestSwarm::OnWritable(Guest& guest) {
  if (!guest.connected) {
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the result of the asynchronous connect: writability alone does not tell
    // success from failure.
    getsockopt(guest.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error == EINPROGRESS) return;
    if (error != 0) {
      ++failedConnects_;
      Drop(guest);
      return;
    }
    guest.connected = true;
  }
  while (guest.sent < guest.outgoing.size()) {
    const ssize_t sent = send(guest.fd, guest.outgoing.data() + guest.sent,
                              guest.outgoing.size() - guest.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      guest.sent += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    // The host has ended the connection: what is left cannot go anywhere.
    guest.outgoing.clear();
    guest.sent = 0;
    break;
  }
  // The sent prefix is kept until everything is out, then both are reset together, because Unsent
  // subtracts one from the other.
  if (guest.sent == guest.outgoing.size()) {
    guest.outgoing.clear();
    guest.sent = 0;
  }
}

void GuestSwarm::OnReadable(Guest& guest) {
  char chunk[65536];
  // A few chunks per turn: a host that keeps one guest's socket full must
  // not keep this loop from the other guests.
  for (int chunks = 0; chunks < 4; ++chunks) {
    const ssize_t got = recv(guest.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      guest.incoming.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0 && errno == EINTR) continue;
    guest.ended = true;  // orderly close (0) or reset
    break;
  }
  // Also runs after the host has ended the connection, so lines that came just before the end
  // still count. An unfinished line waits for its LF: "ab CR LF cd" yields "ab" and leaves "cd" in
  // incoming.
  size_t start = 0;
  for (size_t end; (end = guest.incoming.find('\n', start)) != std::string::npos; start = end + 1) {
    size_t length = end - start;
    if (length > 0 && guest.incoming[end - 1] == '\r') --length;
    guest.lines.push_back(Intern(std::string_view(guest.incoming).substr(start, length)));
  }
  guest.incoming.erase(0, start);
}

LineId GuestSwarm::Intern(std::string_view line) {
  // Lines are kept as they came and decoded once per distinct line: every
  // guest receives the same broadcasts.
  const auto found = ids_.find(std::string(line));
  if (found != ids_.end()) return found->second;
  // The next free index of texts_ is the new number, so a line that does not decode must add an
  // empty text too, or later numbers would point at the wrong texts.
  const auto id = static_cast<LineId>(texts_.size());
  try {
    texts_.push_back(DecodeString(line));
  } catch (const EConvertError&) {
    ++badLines_;
    texts_.emplace_back();
  }
  ids_.emplace(std::string(line), id);
  return id;
}

bool GuestSwarm::Find(std::string_view text, LineId& id) const {
  // The table is keyed by lines as received, so the text is encoded for the lookup. When it is not
  // found, id keeps its value.
  const auto found = ids_.find(EncodeString(text));
  if (found == ids_.end()) return false;
  id = found->second;
  return true;
}

}  // namespace yoriba::test
