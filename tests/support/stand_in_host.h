#pragma once

// The common part of the stand-in hosts that guest tests talk to: a real
// listening socket on 127.0.0.1 at a port the system picks, one guest
// connection at a time, and the guest's lines cut by TakeLine
// (support/line_cut.h). Every wait is bounded so that a fault fails the
// test instead of hanging it. How bytes go to the guest is the business of
// each kind of stand-in.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/bounded_wait.h"

namespace yoriba::test {

class StandInHost {
 public:
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  uint16_t Port() const { return port_; }

  // Accepts the next guest, ending the connection before; false when none
  // came within wait.
  bool Accept(std::chrono::milliseconds wait = kWait);

  // The next raw line from the guest without its LF and one CR before it;
  // nothing when no whole line came within wait or the guest closed the
  // connection.
  std::optional<std::string> ReadRawLine(std::chrono::milliseconds wait = kWait);
  // The next line decoded; nothing as above, or when it does not decode.
  std::optional<std::string> ReadLine(std::chrono::milliseconds wait = kWait);
  // True when nothing at all arrives within wait.
  bool Silent(std::chrono::milliseconds wait = std::chrono::milliseconds(200));

  // Orderly close of the guest connection.
  void Close();
  // Aborts the guest connection: the guest sees a reset.
  void Reset();

 protected:
  StandInHost();  // throws std::runtime_error when it cannot listen
  virtual ~StandInHost();

  // Prepares a connection just accepted, before any byte passes.
  virtual void Accepted(int connection) = 0;
  int Connection() const { return connection_; }

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
  std::string received_;  // bytes not yet taken as lines
};

}  // namespace yoriba::test
