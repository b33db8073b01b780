#pragma once

// Hundreds of guests in one thread: non-blocking sockets to 127.0.0.1 (or
// another host address, IPv4 or IPv6) served by one poll loop that runs
// only inside Pump. Each guest queues bytes to send, collects the lines it
// receives (as numbers of a table of distinct lines, so that thousands of
// lines per guest cost little memory and time) and notes when the host
// ends its connection.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yoriba::test {

using LineId = uint32_t;

class GuestSwarm {
 public:
  explicit GuestSwarm(uint16_t port);
  // Guests connect to hostAddress (an IPv4 or IPv6 literal) instead, from
  // the network namespace of the thread that calls Connect.
  GuestSwarm(const char* hostAddress, uint16_t port);
  ~GuestSwarm();
  GuestSwarm(const GuestSwarm&) = delete;
  GuestSwarm& operator=(const GuestSwarm&) = delete;

  // Guests connect from this local address, of the host address's family,
  // from now on, standing for another machine; the system's choice unless
  // set.
  void ConnectFrom(const char* address);

  // Starts a connection and returns the guest's number. A receiveBuffer > 0
  // shrinks SO_RCVBUF first (for guests that stop reading).
  size_t Connect(int receiveBuffer = 0);

  // Connects count guests, at most inFlight at a time still waiting for
  // their first line (the listener's backlog is short), each sending
  // firstLine(number) as soon as it is connected unless that is empty.
  // Returns the first new number; connects that fail count in
  // FailedConnects().
  size_t Arrive(size_t count, const std::function<std::string(size_t)>& firstLine,
                std::chrono::milliseconds wait, size_t inFlight = 8);

  // Queues raw bytes, or one chat line (EncodeString and CR LF).
  void SendRaw(size_t guest, std::string_view bytes);
  void SendLine(size_t guest, std::string_view text);

  // Aborts the connection now (SO_LINGER 0): the host sees a reset.
  // Queued bytes that were not yet sent are dropped.
  void Reset(size_t guest);

  // A guest that does not read lets the host's writes to it pile up.
  void SetReading(size_t guest, bool reading);

  // Runs the poll loop until done() holds or wait has passed; returns done().
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds wait);
  void PumpFor(std::chrono::milliseconds wait);
  // Runs the poll loop until no guest has received a line for quiet: what
  // the host had under way has arrived. False when that did not happen
  // within wait.
  bool PumpUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds wait);

  size_t Count() const { return guests_.size(); }
  // The lines received so far, in order, as numbers of the line table.
  const std::vector<LineId>& Lines(size_t guest) const { return guests_[guest].lines; }
  const std::string& Text(LineId id) const { return texts_[id]; }
  // The number of a text if any guest has received it.
  bool Find(std::string_view text, LineId& id) const;
  // The host closed or reset the connection.
  bool Ended(size_t guest) const { return guests_[guest].ended; }
  // Distinct lines that were not Base64, connects that failed: both should
  // stay 0.
  size_t BadLines() const { return badLines_; }
  size_t FailedConnects() const { return failedConnects_; }
  // Bytes queued but not yet taken by the socket.
  size_t Unsent(size_t guest) const { return guests_[guest].outgoing.size() - guests_[guest].sent; }

 private:
  struct Guest {
    int fd = -1;
    bool connected = false;
    bool ended = false;
    bool reading = true;
    std::string outgoing;
    size_t sent = 0;
    std::string incoming;
    std::vector<LineId> lines;
  };

  void Drop(Guest& guest);
  void OnWritable(Guest& guest);
  void OnReadable(Guest& guest);
  LineId Intern(std::string_view line);

  const sockaddr_storage host_;
  sockaddr_storage from_{};  // family 0 until set: the system chooses
  std::vector<Guest> guests_;
  std::vector<std::string> texts_;                 // decoded, by number
  std::unordered_map<std::string, LineId> ids_;  // by the line as received
  size_t badLines_ = 0;
  size_t failedConnects_ = 0;
};

}  // namespace yoriba::test
