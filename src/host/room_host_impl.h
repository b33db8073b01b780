#pragma once

// The room host's insides, shared by the files that each do one of its
// jobs: room_host.cpp (start, stop, the public face), room_guests.cpp (a
// guest's arrival, read steps and departure), room_relay.cpp (what goes to
// everyone) and room_removal.cpp (kick and ban). The roster's bookkeeping
// (RosterBook), what a guest's line becomes (RelayOf) and the room's tokens
// (room_tokens.h) are pure and live on their own.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/ban_list.h"
#include "host/board_history.h"
#include "host/room_host.h"
#include "host/roster_book.h"
#include "host/roster_schedule.h"
#include "host/simple_client.h"
#include "net/tcp_server.h"
#include "sync/thread_annotations.h"
#include "web/web_door.h"

namespace yoriba {

// How a broadcast text goes out. Only the host's roster messages and the
// guests' relayed control messages are sent as they are; everything else is
// a chat entry, so that no nickname or spoken text can pass for a control
// message.
enum class MessageForm { kChatEntry, kUnwrapped };

inline std::string Joined(std::string_view first, std::string_view second) {
  std::string text;
  text.reserve(first.size() + second.size());
  text.append(first).append(second);
  return text;
}

struct RoomHost::Impl {
  // One guest connection as the room sees it: the connection and, from its
  // connect event until its departure, its roster entry.
  struct GuestSession;

  Impl(Callbacks givenCallbacks, const RoomLimits& limits);

  // room_host.cpp
  void ApplyListenPort();
  bool StopHosting();
  void AddDebugLine(std::string_view message);
  bool RosterEmpty() const EXCLUDES(rosterLock);
  // Someone other than the host window's own guest is listed.
  bool OthersListed() const EXCLUDES(rosterLock);

  // room_guests.cpp
  std::unique_ptr<GuestSession> TCPSvConnect(ServerConnection& connection)
      EXCLUDES(rosterLock, boardLock);
  void TCPSvExecute(GuestSession& guest) EXCLUDES(rosterLock, boardLock);
  void LogIn(GuestSession& guest, const std::string& nickname) EXCLUDES(rosterLock, boardLock);
  void TCPSvDisconnect(GuestSession& guest) EXCLUDES(rosterLock, boardLock);
  void SendGreeting(ServerConnection& connection);
  std::string HostLine(std::string_view text) const;
  void TurnAway(ServerConnection& connection);

  // room_relay.cpp
  void RelayLine(std::string_view sender, std::string_view text) EXCLUDES(rosterLock);
  void RelayBoardMessage(std::string_view sender, std::string_view text, bool clear)
      EXCLUDES(rosterLock, boardLock);
  void SendBoard(ServerConnection& connection) EXCLUDES(rosterLock, boardLock);
  std::string Broadcast(std::string_view sender, std::string_view text, MessageForm form) EXCLUDES(rosterLock);
  // After a change to the roster: a roster goes out at the roster pace;
  // with untilQueued, returns once one that shows the change is queued.
  void BroadcastRoster(bool untilQueued) EXCLUDES(rosterLock, boardLock);
  void SendRoster() EXCLUDES(rosterLock, boardLock);

  // room_removal.cpp
  bool RefusesBanned(const sockaddr_storage& peer);
  // Ends the listed guests that match, but for the host window's own, each
  // told notice first; how many.
  size_t KickWhere(const std::function<bool(const TSimpleClient&)>& match, std::string_view notice)
      EXCLUDES(rosterLock);
  // Marks entry the host window's own if its connection has ownGuest's
  // ends: when it is listed, and when it logs in (a guest that waited
  // unlisted is not among those SpareOwnGuest looks at).
  void ClaimIfOwn(TSimpleClient& entry) REQUIRES(rosterLock);

  const Callbacks callbacks;
  int32_t ListenPort = 0;  // the switching (user-interface) thread's own
  // The host key's fingerprint while TLS is on, and whether plain guests
  // are refused; the switching thread's own, set by UseTls.
  std::string fingerprint;
  bool refusePlain = false;
  // The web door while the web is on, and the address published for it;
  // set by UseWeb on the switching thread.
  std::shared_ptr<WebDoor> webDoor;
  std::string webUrl;

  // The roster lock. Guards Clients and the Name and Kicked of every
  // entry. Taken for a few list or name operations, under the roster
  // schedule's send lock or the board lock or alone; released before a line is queued for any
  // connection, so never held together with the listener's connection-list
  // lock. Functions that write lines exclude it.
  //
  // Below these: the listener's locks (net/tcp_server.h) and a debug
  // line's hand-over (a leaf, taken under the roster schedule's send lock
  // and the board lock).
  mutable Mutex rosterLock;
  RosterBook Clients GUARDED_BY(rosterLock);
  // The ends of the host window's own guest while no entry has them.
  ConnectionEnds ownGuest GUARDED_BY(rosterLock);

  // Sends rosters in the order they were built, at most one an interval
  // under churn; its send lock is taken before the roster lock or the
  // connection-list lock, each of them alone.
  RosterSchedule rosterSchedule{[this] { SendRoster(); }};

  // The board lock. Guards board. Held while a stroke piece or a clear is
  // queued for everyone and while the board is queued for a newcomer, so
  // that the newcomer's copy and what is broadcast after it add up to the
  // board everyone else has. Taken before the roster lock or the
  // connection-list lock, each of them alone; queuing never waits.
  Mutex boardLock ACQUIRED_BEFORE(rosterLock);
  BoardHistory board GUARDED_BY(boardLock);

  BanList bans;

  // Declared last so that it goes first: its destructor waits for the
  // connection threads, which use everything above.
  TcpServer TCPSv;
};

struct RoomHost::Impl::GuestSession final : ConnectionSession {
  GuestSession(Impl& room, ServerConnection& connection) : room(room), connection(connection) {}
  void Execute() override { room.TCPSvExecute(*this); }
  void Disconnect() override { room.TCPSvDisconnect(*this); }

  Impl& room;
  ServerConnection& connection;
  std::unique_ptr<TSimpleClient> client;
};

}  // namespace yoriba
