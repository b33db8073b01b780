/*
 * Keeps track of who is in the room and holds the roster line to a length that guests can read. A
 * connection gets a place from KeepPlace, turns it into an entry with List, under the placeholder
 * kLoggingIn, takes its nickname through Name and leaves through Remove. An entry is in either
 * entries_, which the roster shows, or waiting_, which it does not. The book stores pointers it
 * does not own and takes no lock itself, so callers hold the roster lock and remove an entry
 * before it is destroyed.
 */
#include "host/roster_book.h"

#include <netinet/in.h>

#include <algorithm>

#include "protocol/fixed_texts.h"
#include "protocol/nickname.h"
#include "protocol/roster.h"

namespace yoriba {
namespace {

// The network a guest counts in for its share: its IPv4 /24 (an
// IPv4-mapped address counts as the IPv4 one) or its IPv6 /48. The IPv4
// keys lie above every /48.
uint64_t NetworkOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
    return uint64_t{1} << 48 | ntohl(ipv4.sin_addr.s_addr) >> 8;
  }
  if (address.ss_family != AF_INET6) return 0;
  // Read byte by byte: a sockaddr_storage copy need not be aligned as an
  // in6_addr's words are.
  const uint8_t* bytes = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr.s6_addr;
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(kMapped, kMapped + 12, bytes)) {
    return uint64_t{1} << 48 | uint64_t{bytes[12]} << 16 | uint64_t{bytes[13]} << 8 | bytes[14];
  }
  uint64_t prefix = 0;
  for (int i = 0; i < 6; ++i) prefix = prefix << 8 | bytes[i];
  return prefix;
}

}  // namespace

// Room for one more placeholder is required even when the place turns out unlisted. Each place
// must come back exactly once, through List or GivePlaceBack.
std::optional<RosterBook::Place> RosterBook::KeepPlace() {
  if (!RosterLineFits(RosterPayloadSize(NameCount() + 1, NameBytes() + kLoggingIn.size()))) return std::nullopt;
  if (ListedPlaceholders() < kListedPlaceholders) {
    ++listedPlacesKept_;
    return Place::kListed;
  }
  ++unlistedPlacesKept_;
  return Place::kUnlisted;
}

void RosterBook::GivePlaceBack(Place place) { --(place == Place::kListed ? listedPlacesKept_ : unlistedPlacesKept_); }

void RosterBook::List(TSimpleClient& entry, Place place) {
  // The entry itself counts from here on, so keeping the place as well would count it twice.
  GivePlaceBack(place);
  entry.Name = kLoggingIn;
  entry.Id = ++lastId_;
  (place == Place::kListed ? entries_ : waiting_).push_back(&entry);
}

// Returns the name actually listed, or nullopt with the entry and both lists unchanged when it
// does not fit.
std::optional<std::string> RosterBook::Name(TSimpleClient& entry, const std::string& nickname) {
  // Names are compared as they are shown; a placeholder is no name, so
  // the entry's own does not count.
  std::string name = UnlistedNickname(nickname, [this](std::string_view candidate) {
    const std::string comparable = ComparableNickname(candidate);
    return std::any_of(entries_.begin(), entries_.end(), [&comparable](const TSimpleClient* listed) {
      return listed->Name != kLoggingIn && ComparableNickname(listed->Name) == comparable;
    });
  });
  const auto waiting = std::find(waiting_.begin(), waiting_.end(), &entry);
  const bool listed = waiting == waiting_.end();
  // A listed entry's placeholder gives way to its name; a waiting one
  // adds a name.
  const size_t count = NameCount() + (listed ? 0 : 1);
  // If the names take 100 bytes and a listed entry swaps a 10-byte placeholder for a 4-byte name,
  // this gives 94.
  const size_t bytes = NameBytes() - (listed ? entry.Name.size() : 0) + name.size();
  if (!RosterLineFits(RosterPayloadSize(count, bytes))) return std::nullopt;
  // A share of 0 means no limit. Each name costs one byte extra: with a share of 100 and 90 used,
  // a 9-byte name still fits and a 10-byte one does not.
  if (networkShare_ > 0 && NetworkBytes(entry) + name.size() + 1 > networkShare_) return std::nullopt;
  entry.Name = name;
  if (!listed) {
    waiting_.erase(waiting);
    entries_.push_back(&entry);
  }
  return name;
}

void RosterBook::Remove(const TSimpleClient& entry) {
  const auto listed = std::find(entries_.begin(), entries_.end(), &entry);
  if (listed != entries_.end()) {
    entries_.erase(listed);
  } else {
    // The entry must be in one of the lists, as erase needs an element that was found.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &entry));
  }
}

std::vector<std::string> RosterBook::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const TSimpleClient* entry : entries_) names.push_back(entry->Name);
  return names;
}

std::vector<std::string> RosterBook::NamesForRoster() {
  // Marked when the names are collected, before the line is sent, and placeholders are marked too.
  for (TSimpleClient* entry : entries_) entry->Rostered = true;
  return Names();
}

const TSimpleClient* RosterBook::Find(uint64_t id) const {
  for (const std::vector<TSimpleClient*>* list : {&entries_, &waiting_}) {
    const auto found =
        std::find_if(list->begin(), list->end(), [id](const TSimpleClient* entry) { return entry->Id == id; });
    if (found != list->end()) return *found;
  }
  return nullptr;
}

std::vector<TSimpleClient*> RosterBook::MarkKicked(const std::function<bool(const TSimpleClient&)>& match) {
  std::vector<TSimpleClient*> marked;
  for (std::vector<TSimpleClient*>* list : {&entries_, &waiting_}) {
    for (TSimpleClient* entry : *list) {
      // Skipping those already marked means a second kick of the same guest finds nobody and sends
      // no second notice.
      if (entry->Kicked || !match(*entry)) continue;
      entry->Kicked = true;
      marked.push_back(entry);
    }
  }
  return marked;
}

size_t RosterBook::NameBytes() const {
  // Listed places not yet filled count as placeholders, so connections still arriving cannot
  // together overrun the line.
  size_t bytes = listedPlacesKept_ * kLoggingIn.size();
  for (const TSimpleClient* entry : entries_) bytes += entry->Name.size();
  return bytes;
}

size_t RosterBook::ListedPlaceholders() const {
  return listedPlacesKept_ + static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const TSimpleClient* entry) {
           return entry->Name == kLoggingIn;
         }));
}

size_t RosterBook::NetworkBytes(const TSimpleClient& entry) const {
  const uint64_t network = NetworkOf(entry.PeerSocket);
  size_t bytes = 0;
  for (const TSimpleClient* listed : entries_) {
    if (listed->Name != kLoggingIn && NetworkOf(listed->PeerSocket) == network) bytes += listed->Name.size() + 1;
  }
  return bytes;
}

}  // namespace yoriba
