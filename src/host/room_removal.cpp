// Removing guests: a kick ends a guest's connection, and it departs like
// any other after a line that says why; a ban refuses its address (an IPv6
// guest's /64) from then on and kicks every guest from there.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/room_host_impl.h"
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

// The listed guests that match are marked kicked and their connections
// closed; each departs on its own thread. The connections are closed after
// the roster lock is let go, since closing takes a connection's outbox lock.
size_t RoomHost::Impl::KickWhere(const std::function<bool(const TSimpleClient&)>& match) {
  std::vector<std::shared_ptr<ServerConnection>> ending;
  std::vector<std::string> lines;
  {
    MutexLock lock(rosterLock);
    for (const TSimpleClient* client : Clients.MarkKicked(match)) {
      // Listed, so its connection lives at least until its departure.
      ending.push_back(client->Connection->shared_from_this());
      lines.push_back("Kicked: " + EscapeControlBytes(client->Name) + " from " + client->Peer);
    }
  }
  for (const std::shared_ptr<ServerConnection>& connection : ending) connection->Close();
  for (const std::string& line : lines) AddDebugLine(line);
  return ending.size();
}

bool RoomHost::Kick(uint64_t id) {
  return impl_->KickWhere([id](const TSimpleClient& client) { return client.Id == id; }) > 0;
}

bool RoomHost::Ban(uint64_t id) {
  bool listed = false;
  std::optional<BanRange> range;
  {
    MutexLock lock(impl_->rosterLock);
    if (const TSimpleClient* client = impl_->Clients.Find(id)) {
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

}  // namespace yoriba
