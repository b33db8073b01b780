/*
 * Sets a room up, switches its listener on and off, and answers the window's questions about it.
 * RoomHost forwards to Impl, whose TCPSv holds the connections and calls back into Impl, on their
 * own threads, as guests come and go. UseTls and UseWeb belong before Start, because the
 * fingerprint, refusePlain, webDoor and webUrl they leave behind decide which tokens and addresses
 * Start writes out. Those settings and ListenPort have no lock and stay with the thread that
 * starts and stops the room, while the roster and the board are shared with the connection threads
 * and need their locks.
 */
#include "host/room_host.h"

#include <algorithm>

#include "host/room_host_impl.h"
#include "host/room_tokens.h"
#include "host/stop_question.h"
#include "net/socket_layer.h"
#include "protocol/fixed_texts.h"
#include "text/cp932.h"
#include "text/date_time.h"
#include "tls/host_key.h"
#include "tls/tls_session.h"
#include "token/invite_link.h"
#include "web/page/built_in_page.h"

namespace yoriba {
namespace {

// What the operator reads when the host turns a connection away or ends it.
std::string_view EndingText(Ending why) {
  switch (why) {
    case Ending::kTooManyConnections:
      return "Refused: too many connections from ";
    case Ending::kConnectingTooFast:
      return "Refused: connecting too often from ";
    case Ending::kNoDescriptors:
      return "Refused: no descriptor or thread left for ";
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
    case Ending::kHandshakeFlood:
      return "Ended: TLS handshake messages too often from ";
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
    // Every other reason, kNoDescriptors among them, is told the room is full; only the debug line
    // names the real cause.
    default:
      return kRoomFull;
  }
}

}  // namespace

// Members are built in the order Impl declares them, so TCPSv, declared last, gets its lambdas
// when callbacks and Clients are ready. One refusal text goes out in two forms: as a line in the
// host voice and as plain UTF-8.
RoomHost::Impl::Impl(Callbacks givenCallbacks, const RoomLimits& limits)
    : callbacks(std::move(givenCallbacks)),
      Clients(limits.rosterBytesPerNetwork),
      TCPSv([this](ServerConnection& connection) { return TCPSvConnect(connection); },
            TcpServer::Events{
                [this](Ending why) { return HostLine(RefusalText(why)); },
                [this](const PeerAddress& peer, Ending why) { AddDebugLine(Joined(EndingText(why), peer.Text())); },
                [this](const sockaddr_storage& peer) { return RefusesBanned(peer); },
                [](Ending why) { return Cp932ToUtf8(RefusalText(why)); },
            },
            limits) {}

void RoomHost::Impl::ApplyListenPort() { TCPSv.SetPort(ListenPort); }

bool RoomHost::Impl::RosterEmpty() const {
  MutexLock lock(rosterLock);
  return Clients.Empty();
}
bool RoomHost::Impl::OthersListed() const {
  MutexLock lock(rosterLock);
  const std::vector<TSimpleClient*>& entries = Clients.Entries();
  return std::any_of(entries.begin(), entries.end(), [](const TSimpleClient* client) { return !client->Own; });
}

// OthersListed lets go of the roster lock before the question is put, so the connection threads
// carry on while the user decides, and guests may come or go before SwitchOff.
bool RoomHost::Impl::StopHosting() {
  // The host window's own guest leaves with the room: not worth a question.
  if (OthersListed() && TCPSv.Active() && !callbacks.confirm(kStopHostingQuestion)) return false;
  // Said only where someone is listed to read it.
  TCPSv.SwitchOff(RosterEmpty() ? std::string() : HostLine(kRoomClosed));
  return true;
}

// Also runs on connection threads, and under the board lock when Broadcast drops an overlong board
// line, so the callback must not call anything that takes the room's locks.
void RoomHost::Impl::AddDebugLine(std::string_view message) {
  callbacks.handOverDebugLine(DebugLine(callbacks.dateTimeText(), message));
}

RoomHost::RoomHost(Callbacks callbacks, const RoomLimits& limits)
    : impl_(std::make_unique<Impl>(std::move(callbacks), limits)) {}

// The listener's destructor stops hosting and waits for every connection.
RoomHost::~RoomHost() = default;

// ListenPort is stored first because ApplyListenPort and the Address lines read it. The board and
// the window's bans are cleared before SwitchOn, since guests can arrive from then on; if SwitchOn
// throws, both stay cleared and no debug line is written.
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
  // Two lines when TLS is on and plain guests are admitted, otherwise one.
  for (const std::string& token :
       PublishedTokens(address, impl_->ListenPort, impl_->fingerprint, impl_->refusePlain, tokenKey)) {
    AddDebugLine(Joined("Address:", token));
  }
  // Without an address there is nothing to link to, so the web door keeps the invite link it had.
  if (impl_->webDoor && !address.empty()) {
    impl_->webDoor->SetInviteLink(InviteLink(RoomToken(address, tokenKey)));
    AddDebugLine(Joined("Web:", WebAddress(address)));
  }
}

void RoomHost::UseWeb(bool on, std::string webUrl, std::vector<BanRange> trustedProxies) {
  impl_->webUrl = std::move(webUrl);
  if (!on) {
    // webUrl was replaced above even so, but WebAddress returns nothing while webDoor is null.
    impl_->webDoor.reset();
    impl_->TCPSv.SetWeb(nullptr);
    return;
  }
  impl_->webDoor = std::make_shared<WebDoor>(BuiltInPageHtml(), std::string(BuiltInPageSecurityPolicy()));
  // Stays an empty function when no proxies are given.
  std::function<bool(const sockaddr_storage&)> trusted;
  if (!trustedProxies.empty()) {
    // The ranges are moved into the lambda, which the listener keeps after this call has returned.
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
  // With ListenPort 0 the system picks the port, so only BoundPort knows the real one once the
  // listener is active.
  const uint16_t port = impl_->TCPSv.Active() ? impl_->TCPSv.BoundPort() : static_cast<uint16_t>(impl_->ListenPort);
  // Only an IPv6 literal contains a colon, and a URL needs it in brackets to tell it from the
  // port: ::1 with port 8080 becomes [::1]:8080.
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
  return GivenToken(address, impl_->ListenPort, impl_->fingerprint, tokenKey);
}

const std::string& RoomHost::TlsFingerprint() const { return impl_->fingerprint; }

void RoomHost::UseTls(const HostKey* key, bool refusePlain) {
  if (key == nullptr) {
    impl_->TCPSv.SetSecure(nullptr, false);
    impl_->fingerprint.clear();
    impl_->refusePlain = false;
    return;
  }
  // Built before any setting changes, so a key that throws here leaves the earlier TLS setup
  // whole. The lambda shares ownership, which keeps the TlsHost alive for as long as the listener
  // holds the lambda.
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
  MutexLock lock(impl_->rosterLock);
  return impl_->Clients.Names();
}

std::vector<RoomHost::Guest> RoomHost::Guests() const {
  std::vector<Guest> guests;
  // Held for the whole loop: an entry and its Connection are sure to exist only while the guest is
  // listed, so everything is copied out before the lock goes.
  MutexLock lock(impl_->rosterLock);
  for (const TSimpleClient* client : impl_->Clients.Entries()) {
    guests.push_back({client->Id, client->Name, client->Peer, client->Connection->Encrypted(),
                      client->Connection->Web(), client->Own});
  }
  return guests;
}

void RoomHost::AddDebugLine(std::string_view message) { impl_->AddDebugLine(message); }

}  // namespace yoriba
