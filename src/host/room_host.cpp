#include "host/room_host.h"

#include <algorithm>

#include "codec/base64.h"
#include "host/ban_list.h"
#include "host/board_history.h"
#include "host/simple_client.h"
#include "host/stop_question.h"
#include "net/socket_layer.h"
#include "net/tcp_server.h"
#include "text/cp932.h"
#include "token/invite_link.h"
#include "web/page/built_in_page.h"
#include "web/web_door.h"
#include "net/thread_annotations.h"
#include "protocol/chat_entry.h"
#include "protocol/control_message.h"
#include "protocol/fixed_texts.h"
#include "protocol/line_reader.h"
#include "protocol/nickname.h"
#include "protocol/roster.h"
#include "text/convert_error.h"
#include "text/date_time.h"
#include "text/escape.h"
#include "text/trim.h"
#include "tls/host_key.h"
#include "tls/tls_session.h"
#include "token/token.h"
#include "whiteboard/stroke_piece.h"

namespace yoriba {
namespace {

// How a broadcast text goes out. Only the host's roster messages and the
// guests' relayed control messages are sent as they are; everything else is
// a chat entry, so that no nickname or spoken text can pass for a control
// message.
enum class MessageForm { kChatEntry, kUnwrapped };

std::string Joined(std::string_view first, std::string_view second) {
  std::string text;
  text.reserve(first.size() + second.size());
  text.append(first).append(second);
  return text;
}

// What the operator reads when the host turns a connection away or ends it.
std::string_view EndingText(Ending why) {
  switch (why) {
    case Ending::kTooManyConnections:
      return "Refused: too many connections from ";
    case Ending::kConnectingTooFast:
      return "Refused: connecting too often from ";
    case Ending::kNoDescriptors:
      return "Refused: no descriptor left for ";
    case Ending::kBanned:
      return "Refused: banned ";
    case Ending::kQueueLimit:
      return "Ended: send queue limit passed by ";
    case Ending::kStall:
      return "Ended: nothing read for the stall limit by ";
    case Ending::kLoginTimeout:
      return "Ended: no nickname within the login time from ";
    case Ending::kPlainRefused:
      return "Refused: not encrypted, from ";
    case Ending::kNone:
      break;
  }
  return "Ended: ";
}

// What a refused connection is told, as the greeting is.
std::string_view RefusalText(Ending why) {
  switch (why) {
    case Ending::kTooManyConnections:
      return kTooManyFromAddress;
    case Ending::kConnectingTooFast:
      return kConnectingTooFast;
    case Ending::kBanned:
      return kAccessBanned;
    case Ending::kPlainRefused:
      return kEncryptionRequired;
    default:
      return kRoomFull;
  }
}

}  // namespace

struct RoomHost::Impl {
  // One guest connection as the room sees it: the connection and, from its
  // connect event until its departure, its roster entry.
  struct GuestSession;

  Impl(Callbacks givenCallbacks, const RoomLimits& limits);

  void ApplyListenPort();
  std::unique_ptr<GuestSession> TCPSvConnect(ServerConnection& connection);
  void TCPSvExecute(GuestSession& guest);
  void LogIn(GuestSession& guest, const std::string& name);
  void TCPSvDisconnect(GuestSession& guest);
  void RelayControlMessage(std::string_view sender, std::string_view text);
  void RelayBoardMessage(std::string_view sender, std::string_view text, bool clear);
  void SendBoard(ServerConnection& connection);
  std::string Broadcast(std::string_view sender, std::string_view text, MessageForm form);
  void BroadcastRoster();
  void SendGreeting(ServerConnection& connection);
  std::string HostLine(std::string_view text) const;
  void TurnAway(ServerConnection& connection);
  bool RefusesBanned(const sockaddr_storage& peer);
  size_t KickWhere(const std::function<bool(const TSimpleClient&)>& match);
  bool StopHosting();
  void AddDebugLine(std::string_view message);
  bool RosterEmpty() const EXCLUDES(rosterLock);
  size_t ListedCount() const REQUIRES(rosterLock);
  size_t ListedNameBytes() const REQUIRES(rosterLock);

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

  // The roster lock. Guards Clients and the Name of every entry. Taken
  // alone, for a few list or name operations; released before a line is
  // queued for any connection, so never held together with the listener's
  // connection-list lock.
  mutable Mutex rosterLock;
  std::vector<TSimpleClient*> Clients GUARDED_BY(rosterLock);  // in the order of addition; entries owned by their sessions
  // Connections let in and being greeted, not yet listed: the roster keeps
  // room for each as "Logging In".
  size_t arrivingGuests GUARDED_BY(rosterLock) = 0;

  // The roster-send lock. Held while a roster line is built and queued, so
  // that rosters go out in the order they were built: without it, two
  // guests leaving at once could queue their rosters crosswise and leave
  // everyone with a last roster that lists a departed guest. Taken before
  // the roster lock or the connection-list lock, each of them alone; never
  // waits for a socket, since queuing a line never does.
  Mutex rosterSendLock ACQUIRED_BEFORE(rosterLock);

  // The board lock. Guards board. Held while a stroke piece or a clear is
  // queued for everyone and while the board is queued for a newcomer, so
  // that the newcomer's copy and what is broadcast after it add up to the
  // board everyone else has. Taken before the roster lock or the
  // connection-list lock, each of them alone; queuing never waits.
  Mutex boardLock ACQUIRED_BEFORE(rosterLock);
  BoardHistory board GUARDED_BY(boardLock);

  BanList bans;
  uint64_t lastGuestId = 0;  // guarded by the roster lock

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

RoomHost::Impl::Impl(Callbacks givenCallbacks, const RoomLimits& limits)
    : callbacks(std::move(givenCallbacks)),
      TCPSv([this](ServerConnection& connection) { return TCPSvConnect(connection); },
            TcpServer::Events{
                [this](Ending why) { return HostLine(RefusalText(why)); },
                [this](const PeerAddress& peer, Ending why) { AddDebugLine(Joined(EndingText(why), peer.Text())); },
                [this](const sockaddr_storage& peer) { return RefusesBanned(peer); },
                [](Ending why) { return Cp932ToUtf8(RefusalText(why)); },
            },
            limits) {}

void RoomHost::Impl::ApplyListenPort() { TCPSv.SetPort(ListenPort); }

std::unique_ptr<RoomHost::Impl::GuestSession> RoomHost::Impl::TCPSvConnect(ServerConnection& connection) {
  // Room for the new connection is taken before its greeting, under the
  // same lock as the test, so that guests arriving at once cannot all take
  // the last place.
  bool admitted;
  {
    MutexLock lock(rosterLock);
    admitted = RosterLineFits(RosterPayloadSize(ListedCount() + 1, ListedNameBytes() + kLoggingIn.size()));
    if (admitted) ++arrivingGuests;
  }
  if (!admitted) {
    TurnAway(connection);
    return nullptr;
  }
  try {
    SendGreeting(connection);
  } catch (...) {
    MutexLock lock(rosterLock);
    --arrivingGuests;
    throw;
  }
  auto guest = std::make_unique<GuestSession>(*this, connection);
  guest->client = std::make_unique<TSimpleClient>();
  guest->client->Name = kLoggingIn;
  guest->client->Connection = &connection;
  guest->client->PeerSocket = connection.PeerSocketAddress();
  guest->client->Peer = PeerAddressText(guest->client->PeerSocket);
  uint64_t id;
  {
    MutexLock lock(rosterLock);
    --arrivingGuests;
    id = guest->client->Id = ++lastGuestId;
    Clients.push_back(guest->client.get());
  }
  // A ban made since the accept did not find this guest listed; a ban made
  // from now on will.
  if (bans.Holds(guest->client->PeerSocket)) {
    KickWhere([id](const TSimpleClient& client) { return client.Id == id; });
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
  try {
    text = DecodeString(line);
  } catch (const EConvertError&) {
    connection.Close();
    return;
  }
  if (text.empty()) {
    connection.Close();
    return;
  }

  // Only this connection's thread changes its own entry's Name, so reading
  // it here needs no lock. No nickname is ever the placeholder.
  TSimpleClient& client = *guest.client;
  if (client.Name == kLoggingIn) {
    LogIn(guest, ListedNickname(text));
  } else if (text.front() == '@') {
    RelayControlMessage(client.Name, text);
  } else {
    Broadcast(client.Name, text, MessageForm::kChatEntry);
  }
}

void RoomHost::Impl::LogIn(GuestSession& guest, const std::string& nickname) {
  bool admitted;
  std::string name;
  {
    MutexLock lock(rosterLock);
    // Placeholders are never a listed nickname, so this guest's own does
    // not count.
    name = UnlistedNickname(nickname, [this](std::string_view candidate) REQUIRES(rosterLock) {
      const std::string comparable = ComparableNickname(candidate);
      return std::any_of(Clients.begin(), Clients.end(), [&comparable](const TSimpleClient* client) {
        return client->Name != kLoggingIn && ComparableNickname(client->Name) == comparable;
      });
    });
    // This guest's placeholder gives way to its name.
    admitted = RosterLineFits(RosterPayloadSize(ListedCount(), ListedNameBytes() - kLoggingIn.size() + name.size()));
    if (admitted) guest.client->Name = name;
  }
  if (!admitted) {
    // It departs as "Logging In", like any guest that ends before its nickname.
    TurnAway(guest.connection);
    return;
  }
  Broadcast(kHostVoice, Joined(name, kArrivalSuffix), MessageForm::kChatEntry);
  BroadcastRoster();
  SendBoard(guest.connection);
  AddDebugLine(Joined("Logging In ", EscapeControlBytes(name)));
}

void RoomHost::Impl::RelayControlMessage(std::string_view sender, std::string_view text) {
  const std::optional<ControlMessage> message = SplitControlMessage(text);
  // The roster is the host's alone to send.
  if (message && message->name == kClientsCommand) return;
  // A piece that no whiteboard can read would only open an error box on
  // every guest's window.
  if (message && message->name == kDrawCommand) {
    std::optional<std::string> error = StrokePieceError(message->payload);
    if (!error) {
      size_t points = 0;
      ReadStrokePiece(message->payload, [&points](StrokePoint) { ++points; });
      if (points > kMaxStrokePiecePoints) {
        error = std::to_string(points) + " points, more than a piece holds";
      }
    }
    if (error) {
      std::string line = "DRAW from ";
      line.append(EscapeControlBytes(sender)).append(" not relayed: ").append(EscapeControlBytes(*error));
      AddDebugLine(line);
      return;
    }
  }
  if (message && (message->name == kDrawCommand || message->name == kClearCommand)) {
    RelayBoardMessage(sender, text, message->name == kClearCommand);
    return;
  }
  Broadcast(kHostVoice, text, MessageForm::kUnwrapped);
}

void RoomHost::Impl::RelayBoardMessage(std::string_view sender, std::string_view text, bool clear) {
  {
    MutexLock lock(boardLock);
    std::string line = Broadcast(kHostVoice, text, MessageForm::kUnwrapped);
    if (clear) {
      board.Clear();
    } else if (!line.empty()) {
      board.Append(std::move(line));
    }
  }
  if (clear) Broadcast(kHostVoice, Joined(sender, kClearedSuffix), MessageForm::kChatEntry);
}

// The pieces since the last clear, right after the newcomer's arrival and
// roster; they count against its send-queue limit like any line. A piece relayed
// while the newcomer was logging in reaches it twice, drawn over itself.
void RoomHost::Impl::SendBoard(ServerConnection& connection) {
  MutexLock lock(boardLock);
  for (const std::string& line : board.Lines()) TCPSv.WriteLine(connection, line);
}

void RoomHost::Impl::TCPSvDisconnect(GuestSession& guest) {
  std::unique_ptr<TSimpleClient> client = std::move(guest.client);
  std::string name;
  bool kicked;
  {
    MutexLock lock(rosterLock);
    Clients.erase(std::find(Clients.begin(), Clients.end(), client.get()));
    name = client->Name;
    kicked = client->Kicked;
  }
  if (kicked) Broadcast(kHostVoice, Joined(name, kKickedSuffix), MessageForm::kChatEntry);
  Broadcast(kHostVoice, Joined(name, kDepartureSuffix), MessageForm::kChatEntry);
  BroadcastRoster();
  client.reset();
}

bool RoomHost::Impl::RosterEmpty() const {
  MutexLock lock(rosterLock);
  return Clients.empty();
}

// The names the next roster holds: every listed one, and a placeholder
// for each connection being greeted.
size_t RoomHost::Impl::ListedCount() const { return Clients.size() + arrivingGuests; }

size_t RoomHost::Impl::ListedNameBytes() const {
  size_t bytes = arrivingGuests * kLoggingIn.size();
  for (const TSimpleClient* client : Clients) bytes += client->Name.size();
  return bytes;
}

// The encoded line queued for everyone; empty when nothing was sent.
std::string RoomHost::Impl::Broadcast(std::string_view sender, std::string_view text, MessageForm form) {
  if (RosterEmpty() || !TCPSv.Active()) return {};
  const std::string trimmed = Trim(text);
  const std::string message = form == MessageForm::kUnwrapped
                                  ? trimmed
                                  : ChatEntry(sender, callbacks.dateTimeText(), trimmed);
  std::string line = EncodeString(message);
  // Every guest would drop a line past the limit (the CR counts): it is
  // not worth sending to anyone.
  if (line.size() + 1 > kMaxLineLength) {
    AddDebugLine("Line from " + EscapeControlBytes(sender) + " not relayed: " + std::to_string(line.size() + 1) +
                 " bytes, more than a guest reads");
    return {};
  }
  TCPSv.WriteLineToAll(line);
  return line;
}

void RoomHost::Impl::BroadcastRoster() {
  MutexLock sending(rosterSendLock);
  if (RosterEmpty() || !TCPSv.Active()) return;
  std::vector<std::string> names;
  {
    MutexLock lock(rosterLock);
    names.reserve(Clients.size());
    for (const TSimpleClient* client : Clients) names.push_back(client->Name);
  }
  Broadcast(kHostVoice, Joined(kRosterPrefix, BuildRosterPayload(names)), MessageForm::kUnwrapped);
}

void RoomHost::Impl::SendGreeting(ServerConnection& connection) { TCPSv.WriteLine(connection, HostLine(kGreeting)); }

// The encoded line of a text the host says to one connection: the greeting
// or why it is turned away.
std::string RoomHost::Impl::HostLine(std::string_view text) const {
  return EncodeString(ChatEntry(kHostVoice, callbacks.dateTimeText(), Trim(text)));
}

// One more name would push the roster past the line limit, and then no
// guest could read any roster again: the connection is told, in the form
// of the greeting, and ended once that line has gone out.
void RoomHost::Impl::TurnAway(ServerConnection& connection) {
  TCPSv.WriteLine(connection, HostLine(kRoomFull));
  TCPSv.CloseWhenSent(connection);
}

// Asked at every accept. The operator hears of one address at most once
// a minute, however often it knocks.
bool RoomHost::Impl::RefusesBanned(const sockaddr_storage& peer) {
  const std::optional<BanList::Refusal> refusal = bans.Refuses(peer, std::chrono::steady_clock::now());
  if (!refusal) return false;
  if (refusal->report) {
    AddDebugLine("Refused: banned " + PeerAddressText(peer) + " (" + refusal->range.Text() + ")");
  }
  return true;
}

// The listed guests that match are marked kicked and their connections
// closed; each departs on its own thread. The connections are closed after
// the roster lock is let go, since closing takes a connection's outbox lock.
size_t RoomHost::Impl::KickWhere(const std::function<bool(const TSimpleClient&)>& match) {
  std::vector<std::shared_ptr<ServerConnection>> ending;
  std::vector<std::string> lines;
  {
    MutexLock lock(rosterLock);
    for (TSimpleClient* client : Clients) {
      if (client->Kicked || !match(*client)) continue;
      client->Kicked = true;
      // Listed, so its connection lives at least until its departure.
      ending.push_back(client->Connection->shared_from_this());
      lines.push_back("Kicked: " + EscapeControlBytes(client->Name) + " from " + client->Peer);
    }
  }
  for (const std::shared_ptr<ServerConnection>& connection : ending) connection->Close();
  for (const std::string& line : lines) AddDebugLine(line);
  return ending.size();
}

bool RoomHost::Impl::StopHosting() {
  if (!RosterEmpty() && TCPSv.Active() && !callbacks.confirm(kStopHostingQuestion)) return false;
  TCPSv.SwitchOff();
  return true;
}

void RoomHost::Impl::AddDebugLine(std::string_view message) {
  callbacks.handOverDebugLine(DebugLine(callbacks.dateTimeText(), message));
}

RoomHost::RoomHost(Callbacks callbacks, const RoomLimits& limits)
    : impl_(std::make_unique<Impl>(std::move(callbacks), limits)) {}

// The listener's destructor stops hosting and waits for every connection.
RoomHost::~RoomHost() = default;

void RoomHost::Start(int32_t port, std::string_view address, std::string_view tokenKey) {
  impl_->ListenPort = port;
  {
    // A new room starts with a blank board.
    MutexLock lock(impl_->boardLock);
    impl_->board.Clear();
  }
  // Bans from the window last as long as the room.
  impl_->bans.ClearRoomBans();
  impl_->ApplyListenPort();
  impl_->TCPSv.SwitchOn();
  AddDebugLine(Joined("Machine:", LocalHostName()));
  AddDebugLine(Joined("SocketVer:", kSocketLayerVersion));
  AddAddressLine(address, tokenKey);
}

void RoomHost::AddAddressLine(std::string_view address, std::string_view tokenKey) {
  // Plain guests' token first, where they are taken, as it has always
  // been the third line; the TLS token after it.
  if (impl_->fingerprint.empty() || !impl_->refusePlain) {
    AddDebugLine(Joined("Address:", MakeToken(address, impl_->ListenPort, tokenKey)));
  }
  if (!impl_->fingerprint.empty()) {
    AddDebugLine(Joined("Address:", MakeSecureToken(address, impl_->ListenPort, impl_->fingerprint, tokenKey)));
  }
  if (impl_->webDoor && !address.empty()) {
    impl_->webDoor->SetInviteLink(InviteLink(RoomToken(address, tokenKey)));
    AddDebugLine(Joined("Web:", WebAddress(address)));
  }
}

void RoomHost::UseWeb(bool on, std::string webUrl, std::vector<BanRange> trustedProxies) {
  impl_->webUrl = std::move(webUrl);
  if (!on) {
    impl_->webDoor.reset();
    impl_->TCPSv.SetWeb(nullptr);
    return;
  }
  impl_->webDoor = std::make_shared<WebDoor>(BuiltInPageHtml(), std::string(BuiltInPageSecurityPolicy()));
  std::function<bool(const sockaddr_storage&)> trusted;
  if (!trustedProxies.empty()) {
    trusted = [ranges = std::move(trustedProxies)](const sockaddr_storage& peer) {
      return std::any_of(ranges.begin(), ranges.end(), [&peer](const BanRange& range) { return range.Contains(peer); });
    };
  }
  impl_->TCPSv.SetWeb(impl_->webDoor, std::move(trusted));
}

bool RoomHost::WebOn() const { return impl_->webDoor != nullptr; }

std::string RoomHost::WebAddress(std::string_view address) const {
  if (!impl_->webDoor) return {};
  if (!impl_->webUrl.empty()) return impl_->webUrl;
  const uint16_t port = impl_->TCPSv.Active() ? impl_->TCPSv.BoundPort() : static_cast<uint16_t>(impl_->ListenPort);
  const bool ipv6 = address.find(':') != std::string_view::npos;
  std::string url = "http://";
  url += ipv6 ? "[" : "";
  url += address;
  url += ipv6 ? "]:" : ":";
  url += std::to_string(port);
  url += "/";
  return url;
}

std::string RoomHost::RoomToken(std::string_view address, std::string_view tokenKey) const {
  if (impl_->fingerprint.empty()) return MakeToken(address, impl_->ListenPort, tokenKey);
  return MakeSecureToken(address, impl_->ListenPort, impl_->fingerprint, tokenKey);
}

const std::string& RoomHost::TlsFingerprint() const { return impl_->fingerprint; }

void RoomHost::UseTls(const HostKey* key, bool refusePlain) {
  if (key == nullptr) {
    impl_->TCPSv.SetSecure(nullptr, false);
    impl_->fingerprint.clear();
    impl_->refusePlain = false;
    return;
  }
  auto tls = std::make_shared<const TlsHost>(*key);
  impl_->TCPSv.SetSecure([tls](int fd, TlsDeadline deadline) { return tls->Accept(fd, deadline); }, refusePlain);
  impl_->fingerprint = key->fingerprint;
  impl_->refusePlain = refusePlain;
}

void RoomHost::SetListenAddress(std::string address) { impl_->TCPSv.SetListenAddress(std::move(address)); }

bool RoomHost::StopHosting() { return impl_->StopHosting(); }

bool RoomHost::Active() const { return impl_->TCPSv.Active(); }

int32_t RoomHost::ListenPort() const { return impl_->ListenPort; }

uint16_t RoomHost::BoundPort() const { return impl_->TCPSv.BoundPort(); }

std::vector<std::string> RoomHost::RosterNames() const {
  std::vector<std::string> names;
  MutexLock lock(impl_->rosterLock);
  for (const TSimpleClient* client : impl_->Clients) names.push_back(client->Name);
  return names;
}

std::vector<RoomHost::Guest> RoomHost::Guests() const {
  std::vector<Guest> guests;
  MutexLock lock(impl_->rosterLock);
  for (const TSimpleClient* client : impl_->Clients) {
    guests.push_back({client->Id, client->Name, client->Peer, client->Connection->Encrypted(), client->Connection->Web()});
  }
  return guests;
}

bool RoomHost::Kick(uint64_t id) {
  return impl_->KickWhere([id](const TSimpleClient& client) { return client.Id == id; }) > 0;
}

bool RoomHost::Ban(uint64_t id) {
  bool listed = false;
  std::optional<BanRange> range;
  {
    MutexLock lock(impl_->rosterLock);
    for (const TSimpleClient* client : impl_->Clients) {
      if (client->Id != id) continue;
      listed = true;
      range = BanRange::Of(client->PeerSocket);
    }
  }
  // A guest whose address the socket could not tell can still be kicked.
  if (!range) return listed && Kick(id);
  // Banned first, so that the guest cannot come straight back.
  impl_->bans.AddRoomBan(*range);
  impl_->AddDebugLine("Banned: " + range->Text());
  impl_->KickWhere([&range](const TSimpleClient& client) { return range->Contains(client.PeerSocket); });
  return true;
}

void RoomHost::SetFileBans(std::vector<BanRange> ranges) {
  impl_->bans.ReplaceFileBans(ranges);
  impl_->KickWhere([&ranges](const TSimpleClient& client) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&client](const BanRange& range) { return range.Contains(client.PeerSocket); });
  });
}

void RoomHost::AddDebugLine(std::string_view message) { impl_->AddDebugLine(message); }

}  // namespace yoriba
