// Removing guests: a kick tells the guest alone why and ends its
// connection once that has gone out, and it departs like any other after a
// line that tells the room; a ban refuses its address (an IPv6 guest's
// /64) from then on and ends every guest from there the same way. The host
// window's own guest, known by its connection's ends, is never removed:
// other windows and guests on the same machine share its address.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/room_host_impl.h"
#include "protocol/fixed_texts.h"
#include "text/escape.h"

namespace yoriba {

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

void RoomHost::Impl::ClaimIfOwn(TSimpleClient& entry) {
  if (ownGuest.guest.ss_family == AF_UNSPEC) return;
  // The listed connection is open, so its descriptor is its own.
  if (!SameConnection(RoomSideEnds(entry.Connection->Socket()), ownGuest)) return;
  entry.Own = true;
  ownGuest = {};
}

// The listed guests that match are marked kicked; each is told notice and
// closed once that has gone out, and departs on its own thread. The lines
// are queued after the roster lock is let go, since queuing takes the
// connection-list lock.
size_t RoomHost::Impl::KickWhere(const std::function<bool(const TSimpleClient&)>& match, std::string_view notice) {
  std::vector<std::shared_ptr<ServerConnection>> ending;
  std::vector<std::string> lines;
  {
    MutexLock lock(rosterLock);
    const auto removable = [&match](const TSimpleClient& client) { return !client.Own && match(client); };
    for (const TSimpleClient* client : Clients.MarkKicked(removable)) {
      // Listed, so its connection lives at least until its departure.
      ending.push_back(client->Connection->shared_from_this());
      lines.push_back("Kicked: " + EscapeControlBytes(client->Name) + " from " + client->Peer);
    }
  }
  const std::string told = ending.empty() ? std::string() : HostLine(notice);
  // Each is told last, so that the departures of those ended before it,
  // broadcast meanwhile, never follow its notice.
  for (const std::shared_ptr<ServerConnection>& connection : ending) TCPSv.WriteLastLine(*connection, told);
  for (const std::string& line : lines) AddDebugLine(line);
  return ending.size();
}

bool RoomHost::Kick(uint64_t id) {
  return impl_->KickWhere([id](const TSimpleClient& client) { return client.Id == id; }, kKickedNotice) > 0;
}

bool RoomHost::Ban(uint64_t id) {
  std::optional<BanRange> range;
  {
    MutexLock lock(impl_->rosterLock);
    const TSimpleClient* client = impl_->Clients.Find(id);
    if (client == nullptr || client->Own) return false;
    range = BanRange::Of(client->PeerSocket);
  }
  // A guest whose address the socket could not tell can still be kicked.
  if (!range) return Kick(id);
  // Banned first, so that the guest cannot come straight back.
  impl_->bans.AddRoomBan(*range);
  impl_->AddDebugLine("Banned: " + range->Text());
  impl_->KickWhere([&range](const TSimpleClient& client) { return range->Contains(client.PeerSocket); },
                   kBannedNotice);
  return true;
}

void RoomHost::SetFileBans(std::vector<BanRange> ranges) {
  impl_->bans.ReplaceFileBans(ranges);
  impl_->KickWhere(
      [&ranges](const TSimpleClient& client) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&client](const BanRange& range) { return range.Contains(client.PeerSocket); });
      },
      kBannedNotice);
}

void RoomHost::SpareOwnGuest(const ConnectionEnds& ends) {
  MutexLock lock(impl_->rosterLock);
  impl_->ownGuest = ends;
  for (TSimpleClient* client : impl_->Clients.Entries()) {
    client->Own = false;
    impl_->ClaimIfOwn(*client);
  }
}

}  // namespace yoriba
