#pragma once

// The room host: accepts guests on one port, greets them, logs each in by its
// first line, relays every later line to every connection (a stroke piece
// only when a whiteboard can read it) and keeps the nickname roster. Each
// guest is listed under a one-line name of its own (ListedNickname), and a
// connection whose listing would make the roster line longer than a guest
// can read is told the room is full and closed. Connection events run on
// the connection's own thread; Start and StopHosting on the caller's (the
// user-interface) thread. Lines for the guests wait until each guest's
// socket takes them (one log of the lines to all, where each guest keeps its
// place), so a guest that reads slowly or not at all never holds the
// others up: it is ended instead. One address (whatever number of
// connections it opens) is held to a number of connections at once, a
// connect rate, a login time and one shared input pace (RoomLimits), so
// that it cannot empty, lock or flood the room.
//
// The host may remove a guest (kick) and refuse its address, or a range
// of addresses, from then on (ban); a removed guest is told so alone, then
// departs like any other, after a line that tells the room why. The host
// window's own guest is known by its connection and never removed.
// A room stopped on purpose says so to everyone before it closes.
//
// The stroke pieces relayed since the last clear (BoardHistory) go to each
// guest right after its own arrival and roster; a clear is announced with
// the name of whoever sent it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ban_range.h"
#include "net/connection_ends.h"
#include "net/room_limits.h"

namespace yoriba {

struct HostKey;

class RoomHost {
 public:
  struct Callbacks {
    // Asks the user; true only for OK. Called on the thread of StopHosting.
    std::function<bool(std::string_view question)> confirm;
    // Receives each debug line (Shift-JIS) in order; must never wait.
    std::function<void(std::string line)> handOverDebugLine;
    // The date-time text of this moment.
    std::function<std::string()> dateTimeText;
  };

  explicit RoomHost(Callbacks callbacks, const RoomLimits& limits = {});
  ~RoomHost();  // stops hosting without a question
  RoomHost(const RoomHost&) = delete;
  RoomHost& operator=(const RoomHost&) = delete;

  // Sets ListenPort, applies it, switches the listener on and writes the
  // three debug lines Machine:, SocketVer: and Address:<token>. Throws the
  // socket layer's error (the listener then stays off).
  void Start(int32_t port, std::string_view address, std::string_view tokenKey);

  // Asks first while guests other than the host window's own are listed
  // and the listener is active; false
  // when the answer is not OK. Every connection is told the room closes
  // (kRoomClosed, in the host voice) before it is closed. Throws "Terminate Thread Timeout" when the
  // connections do not end within 5 seconds.
  bool StopHosting();

  bool Active() const;
  int32_t ListenPort() const;
  uint16_t BoundPort() const;  // the port actually listened on (useful with port 0)
  std::vector<std::string> RosterNames() const;

  // One listed guest as the host's own list of guests shows it.
  struct Guest {
    uint64_t id;          // unique for the life of the host
    std::string name;     // the listed name, Shift-JIS
    std::string address;  // the guest's own address, "192.0.2.7" or "2001:db8::7"
    bool encrypted = false;  // speaks TLS
    bool web = false;        // came from a web browser
    bool own = false;        // the host window's own guest: not to be removed
    friend bool operator==(const Guest&, const Guest&) = default;
  };
  // In roster order.
  std::vector<Guest> Guests() const;
  // Tells the guest alone it was kicked (kKickedNotice) and ends its
  // connection once that has gone out; it departs like any other, after a
  // line in the host voice that says it was kicked. False when it is no
  // longer listed, or is the host window's own.
  bool Kick(uint64_t id);
  // Refuses the guest's address (for an IPv6 guest its /64) until the room
  // stops, and ends every guest from there as a kick does, each told
  // kBannedNotice; the host window's own guest stays. False when it is no
  // longer listed, or is the host window's own.
  bool Ban(uint64_t id);
  // The ranges of the operator's ban file, in place of those given before;
  // they outlive a stop. Guests connected from them are ended as by Ban.
  void SetFileBans(std::vector<BanRange> ranges);
  // The connection with these ends (the guest's view of them) is the host
  // window's own guest: listed now or once it arrives, it is never kicked
  // or ended by a ban. One at a time: this takes the place of the last.
  void SpareOwnGuest(const ConnectionEnds& ends);

  void AddDebugLine(std::string_view message);
  // The debug line Address:<token> that publishes the room at address and
  // its listen port, and with the web on Web:<address of the page>;
  // written by Start, and again when the room's outside address becomes
  // known later.
  void AddAddressLine(std::string_view address, std::string_view tokenKey);

  // The token that guests are given for the room at address: "YS" with the
  // host key's fingerprint while TLS is on, else "YR".
  std::string RoomToken(std::string_view address, std::string_view tokenKey) const;

  // TLS with key for the next Start (nullptr: none, as unless set). A TLS
  // room takes plain guests too on the same port unless refusePlain; its
  // Address lines name the plain token (unless refused) and then the TLS
  // one. Throws TlsError when the key cannot be used. Not while active.
  void UseTls(const HostKey* key, bool refusePlain);
  // The host key's fingerprint while TLS is on, else empty.
  const std::string& TlsFingerprint() const;

  // Web guests for the next Start: the room's port then also serves the
  // web page and takes guests from browsers over WebSocket. webUrl: the
  // address the room publishes for them (a reverse proxy's); empty for the
  // room's own. A connection from trustedProxies stands for the guest its
  // X-Forwarded-For names, for bans, limits and the guest list. Not while
  // active.
  void UseWeb(bool on, std::string webUrl = {}, std::vector<BanRange> trustedProxies = {});
  bool WebOn() const;
  // The web page's address for the room at address ("http://ADDRESS:PORT/",
  // or the given web URL); empty while the web is off.
  std::string WebAddress(std::string_view address) const;

  // The one local address (IPv4 or IPv6 literal) that the next Start
  // listens on; empty, as unless set, for every address.
  void SetListenAddress(std::string address);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yoriba
