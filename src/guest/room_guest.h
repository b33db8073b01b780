#pragma once

// The guest side of a room: one connection to a host, the nickname sent as
// its first line, typed texts and whiteboard messages sent as chat lines, and
// the poll that shows what the host relays. Everything runs on the
// user-interface thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/connection_ends.h"

namespace yoriba {

class GuestView;
class SentTextView;

// A TLS join that the room answered with its own line in place of TLS.
// RefusedByRoom: the room turned the guest away (banned, full, too many
// from its address); reason is the room's own words, Shift-JIS.
class RefusedByRoom : public std::runtime_error {
 public:
  explicit RefusedByRoom(std::string reason);
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};
// NoTlsInRoom: the room greeted as a room without TLS (an old "YS" token).
class NoTlsInRoom : public std::runtime_error {
 public:
  NoTlsInRoom();
};
// The token names no address: nobody can be reached with it.
class NoHostAddress : public std::runtime_error {
 public:
  NoHostAddress();
};

class RoomGuest {
 public:
  explicit RoomGuest(GuestView& view);
  ~RoomGuest();  // closes an open connection without the disconnect handling
  RoomGuest(const RoomGuest&) = delete;
  RoomGuest& operator=(const RoomGuest&) = delete;

  std::string Nickname;  // Shift-JIS

  // Connects and sends the nickname line (the default nickname when empty).
  // Throws NoHostAddress for an empty host, and the connection layer's
  // error, naming the socket error; RefusedByRoom or NoTlsInRoom when a
  // TLS join is answered with the room's own line.
  // With a fingerprint (a "YS" token's), the connection is TLS and nothing
  // is sent unless the host's key is the one it names: KeyMismatch
  // (tls/tls_session.h) otherwise.
  void Connect(const std::string& host, int32_t port, const std::string& fingerprint = {});
  // The connected test: may run the disconnect handling.
  bool Connected();
  // The fingerprint of the host key this connection was checked against;
  // empty for a plain connection and while not connected.
  const std::string& HostFingerprint() const;
  // Closes the connection and runs the disconnect handling; the view hears
  // of no lost connection, since the user left.
  void Disconnect();

  // Both ends of the connection while connected, so that a room on this
  // machine can tell it from every other connection.
  ConnectionEnds Ends() const;

  // Trims, encodes and writes one line; nothing when not connected or when
  // the trimmed text is empty. Write errors reach the caller.
  void SendLine(std::string_view text);

  // The send action's text, as typed: nothing for a text of blanks and line
  // breaks; otherwise throws NotJoined while not connected and
  // MessageTooLong for a text the room could not carry, so that the caller
  // keeps it, and sends it with SendLine. A spoken text then waits for its
  // entry from the room (SentTexts), shown by the sent-text view.
  void SendTyped(std::string_view text);

  // Where the waiting texts, the room's silence and the room's name for
  // the guest are told; nowhere until given.
  void UseSentTextView(SentTextView& view);

  // How long one tick of the poll may hold the user-interface thread: the
  // same bound as a timed read's wait, so that a busy room's backlog is
  // worked off over several ticks while the window stays responsive.
  static constexpr std::chrono::milliseconds kTickBudget{5};

  // One tick of the 100 ms poll: handles complete lines in order until none
  // is left or the tick has used kTickBudget; the rest waits, in order, for
  // the next tick. A read waits for more data at most 5 ms, and never past
  // the budget. Read and decoding errors are dropped with the line. An error
  // of acting on a line goes to GuestView::ReportError, after what came
  // before it has been shown, and ends the tick; a drawing error goes there
  // only when ErrorBoxPace lets it open the box, and to
  // GuestView::AddDebugLine otherwise. A tick that starts while an
  // earlier one is still running (its error being shown) returns at once.
  // Each pane changes at most once per tick (TickChanges); a connection that
  // ended is handled after its last complete line has been shown.
  void Poll();

  // Times each tick against kTickBudget: read when a tick starts and once
  // after each line it handles. Also paces the error box of drawing errors.
  // The steady clock unless replaced, so that a test can count the lines of
  // a tick instead of timing them, and step over the box's quiet time.
  using TickClock = std::function<std::chrono::steady_clock::time_point()>;
  void UseTickClock(TickClock clock);

 private:
  void TCPClConnected();
  void TCPClDisconnected();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yoriba
