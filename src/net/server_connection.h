#pragma once

// One accepted connection of the listener, with the thread that serves it.
// The event handlers get it by reference; it lives from the accept until its
// thread has left the connection list.

#include <atomic>
#include <string>

#include "protocol/line_reader.h"

namespace yoriba {

class TcpServer;

class ServerConnection {
 public:
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Waits as long as it takes for the next line (LF ends it, one CR before
  // the LF is dropped, at most kMaxLineLength bytes before the LF). False
  // when the connection was closed, broke or sent a line over the limit.
  // Only the connection's own thread reads.
  bool ReadLine(std::string& line);

  // Shuts the connection down both ways, which ends a read in progress. Any
  // thread, any number of times. The descriptor itself is closed only when
  // the connection is released, so no other socket can take its number
  // while a thread may still use it.
  void Close();
  bool Open() const { return open_.load(); }

  // Marks the thread to leave its loop once the current read step returns.
  // Does not close the connection; stopping twice does nothing more.
  void Stop() { stopped_.store(true); }
  bool Stopped() const { return stopped_.load(); }

  // The address of our own end, the local interface the guest reached.
  const std::string& LocalAddress() const { return localAddress_; }

  // The event handlers' state for this connection; touched only on the
  // connection's own thread.
  void* Data = nullptr;

 private:
  friend class TcpServer;  // creates, writes (under its list lock), releases

  ServerConnection(TcpServer& server, int fd, std::string localAddress);
  ~ServerConnection();

  TcpServer& server_;
  const int fd_;
  const std::string localAddress_;
  std::atomic<bool> open_{true};
  std::atomic<bool> stopped_{false};
  LineReader reader_;  // only the own thread reads
};

}  // namespace yoriba
