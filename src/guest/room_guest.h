#pragma once

// The guest side of a room: one connection to a host, the nickname sent as
// its first line, typed texts and whiteboard messages sent as chat lines, and
// the poll that shows what the host relays. Everything runs on the
// user-interface thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace yoriba {

class GuestView;

class RoomGuest {
 public:
  explicit RoomGuest(GuestView& view);
  ~RoomGuest();  // closes an open connection without the disconnect handling
  RoomGuest(const RoomGuest&) = delete;
  RoomGuest& operator=(const RoomGuest&) = delete;

  std::string Nickname;  // Shift-JIS

  // Connects and sends the nickname line (the default nickname when empty).
  // Throws the connection layer's error, naming the socket error.
  void Connect(const std::string& host, int32_t port);
  // The connected test: may run the disconnect handling.
  bool Connected();
  // Closes the connection and runs the disconnect handling.
  void Disconnect();

  // Trims, encodes and writes one line; nothing when not connected or when
  // the trimmed text is empty. Write errors reach the caller.
  void SendLine(std::string_view text);

  // One tick of the 100 ms poll: reads at most one line and acts on it.
  // Read and decoding errors are dropped with the line; errors of acting on
  // it go to GuestView::ReportError. A tick that starts while an earlier one
  // is still running (its error being shown) returns at once.
  void Poll();

 private:
  void TCPClConnected();
  void TCPClDisconnected();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yoriba
