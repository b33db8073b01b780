/*
 * Sets up the room host, starts it, and then, when the plan asks for it, has a port mapper work on
 * the port bound. An address from the mapper and one given to UseAddress take the same path:
 * stored under the lock, announced in the room, then passed to the callback. The token and the web
 * address are worked out at each call from the address of that moment.
 */
#include "hosting/hosting_session.h"

#include <utility>

#include "host/room_host.h"
#include "portmap/port_mapper.h"
#include "tls/host_key.h"

namespace yoriba {

HostingSession::HostingSession(RoomHost& host, Plan plan, std::string tokenKey, AddressFound addressFound,
                               PortmapTold portmapTold)
    : host_(host), plan_(std::move(plan)), tokenKey_(std::move(tokenKey)), addressFound_(std::move(addressFound)) {
  std::optional<HostKey> key;
  if (plan_.tlsKeyFile) key = LoadOrMakeHostKey(*plan_.tlsKeyFile);
  host_.UseTls(key ? &*key : nullptr, plan_.refusePlain);
  host_.UseWeb(plan_.web, plan_.webUrl, plan_.trustedProxies);
  host_.Start(plan_.port, plan_.address, tokenKey_);
  if (!plan_.openRouterPort) return;
  PortMapper::Callbacks callbacks;
  callbacks.report = [this](std::string message) { host_.AddDebugLine(message); };
  callbacks.outsideAddressFound = [this](std::string address) { OutsideAddressFound(address); };
  callbacks.told = std::move(portmapTold);
  mapper_ = std::make_unique<PortMapper>(host_.BoundPort(), std::move(callbacks));
}

// Defined here because destroying the unique_ptr needs PortMapper complete, and the header only
// declares it.
HostingSession::~HostingSession() = default;

bool HostingSession::Stop() {
  // When the stop is refused the room goes on, so its mapping is kept too.
  if (!host_.StopHosting()) return false;
  if (mapper_) mapper_->Stop();  // returns at once; the removal ends in the destructor
  return true;
}

std::string HostingSession::Address() const {
  if (!plan_.address.empty()) return plan_.address;
  MutexLock lock(lock_);
  return foundAddress_;
}

std::string HostingSession::RoomToken() const { return host_.RoomToken(Address(), tokenKey_); }

std::string HostingSession::WebAddress() const {
  const std::string address = Address();
  return address.empty() && plan_.webUrl.empty() ? std::string() : host_.WebAddress(address);
}

void HostingSession::UseAddress(const std::string& address) { OutsideAddressFound(address); }

void HostingSession::OutsideAddressFound(const std::string& address) {
  if (!plan_.address.empty() || !host_.Active()) return;
  {
    // Released before the calls below, so that the callback can ask for Address or RoomToken,
    // which take this lock, without a deadlock.
    MutexLock lock(lock_);
    foundAddress_ = address;
  }
  host_.AddAddressLine(address, tokenKey_);
  if (addressFound_) addressFound_(address);
}

}  // namespace yoriba
