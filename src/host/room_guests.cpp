// A guest's life in the room: greeted and listed at its connect event, its
// nickname taken from its first line, each later line relayed, and its
// departure told to everyone. All of it runs on the guest's own thread.

#include <memory>
#include <optional>
#include <string>

#include "codec/base64.h"
#include "host/room_host_impl.h"
#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "protocol/nickname.h"
#include "text/convert_error.h"
#include "text/escape.h"
#include "text/trim.h"

namespace yoriba {

std::unique_ptr<RoomHost::Impl::GuestSession> RoomHost::Impl::TCPSvConnect(ServerConnection& connection) {
  // Room for the new connection is taken before its greeting, under the
  // same lock as the test, so that guests arriving at once cannot all take
  // the last place.
  std::optional<RosterBook::Place> place;
  {
    MutexLock lock(rosterLock);
    place = Clients.KeepPlace();
  }
  if (!place) {
    TurnAway(connection);
    return nullptr;
  }
  try {
    SendGreeting(connection);
  } catch (...) {
    MutexLock lock(rosterLock);
    Clients.GivePlaceBack(*place);
    throw;
  }
  auto guest = std::make_unique<GuestSession>(*this, connection);
  guest->client = std::make_unique<TSimpleClient>();
  guest->client->Connection = &connection;
  guest->client->PeerSocket = connection.PeerSocketAddress();
  guest->client->Peer = PeerAddressText(guest->client->PeerSocket);
  uint64_t id;
  {
    MutexLock lock(rosterLock);
    Clients.List(*guest->client, *place);
    ClaimIfOwn(*guest->client);
    id = guest->client->Id;
  }
  // A ban made since the accept did not find this guest; a ban made from
  // now on will.
  if (bans.Holds(guest->client->PeerSocket)) {
    KickWhere([id](const TSimpleClient& client) { return client.Id == id; }, kBannedNotice);
  }
  return guest;
}

void RoomHost::Impl::TCPSvExecute(GuestSession& guest) {
  ServerConnection& connection = guest.connection;
  std::string line;
  std::string text;
  if (!connection.ReadLine(line)) {
    connection.Close();
    return;
  }
  // A line that is no text ends the connection, but only after what it is
  // owed has gone out: a guest that spoke first, before reading (a TLS
  // guest's hello in a plain room), still learns from the greeting what
  // kind of room it reached.
  try {
    text = DecodeString(line);
  } catch (const EConvertError&) {
    TCPSv.CloseWhenSent(connection);
    return;
  }
  if (text.empty()) {
    TCPSv.CloseWhenSent(connection);
    return;
  }

  // Only this connection's thread changes its own entry's Name, so reading
  // it here needs no lock. No nickname is ever the placeholder.
  TSimpleClient& client = *guest.client;
  if (client.Name == kLoggingIn) {
    LogIn(guest, ListedNickname(text));
  } else {
    RelayLine(client.Name, text);
  }
}

void RoomHost::Impl::LogIn(GuestSession& guest, const std::string& nickname) {
  std::optional<std::string> name;
  {
    MutexLock lock(rosterLock);
    name = Clients.Name(*guest.client, nickname);
    // One that waited unlisted was not there to be found when its ends
    // were told.
    ClaimIfOwn(*guest.client);
  }
  if (!name) {
    // It leaves like any connection that ends before its nickname: unseen.
    TurnAway(guest.connection);
    return;
  }
  Broadcast(kHostVoice, Joined(*name, kArrivalSuffix), MessageForm::kChatEntry);
  BroadcastRoster(true);
  SendBoard(guest.connection);
  AddDebugLine(Joined("Logging In ", EscapeControlBytes(*name)));
}

void RoomHost::Impl::TCPSvDisconnect(GuestSession& guest) {
  std::unique_ptr<TSimpleClient> client = std::move(guest.client);
  std::string name;
  bool kicked;
  bool rostered;
  {
    MutexLock lock(rosterLock);
    Clients.Remove(*client);
    name = client->Name;
    kicked = client->Kicked;
    rostered = client->Rostered;
  }
  // A connection that never sent its nickname was nobody to the room: it
  // leaves without a word. Only a roster that named it is taken back.
  if (name == kLoggingIn) {
    if (rostered) BroadcastRoster(false);
    return;
  }
  if (kicked) Broadcast(kHostVoice, Joined(name, kKickedSuffix), MessageForm::kChatEntry);
  Broadcast(kHostVoice, Joined(name, kDepartureSuffix), MessageForm::kChatEntry);
  BroadcastRoster(false);
  client.reset();
}

void RoomHost::Impl::SendGreeting(ServerConnection& connection) { TCPSv.WriteLine(connection, HostLine(kGreeting)); }

// The encoded line of a text the host says to one connection: the greeting
// or why it is turned away.
std::string RoomHost::Impl::HostLine(std::string_view text) const {
  return EncodeString(ChatEntry(kHostVoice, callbacks.dateTimeText(), Trim(text)));
}

// One more name would push the roster past the line limit, and then no
// guest could read any roster again, or the guest's network holds its
// share of the roster already: the connection is told, in the form of the
// greeting, and ended once that line has gone out.
void RoomHost::Impl::TurnAway(ServerConnection& connection) {
  TCPSv.WriteLastLine(connection, HostLine(kRoomFull));
}

}  // namespace yoriba
