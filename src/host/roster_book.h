#pragma once

// The room's roster: the guests listed, in the order of their addition,
// and a few connections being greeted, listed as "Logging In". A
// connection is let in, and a guest given its name, only while the roster
// line that lists everyone still reaches every guest: one name more would
// otherwise leave nobody able to read any roster again. No two guests are
// listed under one name. Pure bookkeeping, not locked: the room keeps it
// under its roster lock. The entries belong to their connections' sessions.
//
// Connections that never send a nickname must cost the others nothing
// they can see: at most kListedPlaceholders are listed as "Logging In" at
// once, and any beyond wait unlisted until their nickname lists them. The
// guests of one network (an IPv4 /24, an IPv6 /48) may hold a share of
// the roster line at most, so that one network cannot fill the room.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/simple_client.h"

namespace yoriba {

class RosterBook {
 public:
  static constexpr size_t kListedPlaceholders = 8;

  // networkShare: the most bytes of the roster's names (each counted with
  // its LF) that the guests of one network may hold; 0 for no share.
  explicit RosterBook(size_t networkShare = 0) : networkShare_(networkShare) {}

  // Where a connection being greeted waits for its nickname.
  enum class Place { kListed, kUnlisted };
  // Keeps a place for a connection about to be greeted: listed while few
  // placeholders are, unlisted otherwise; nothing when the roster line
  // could not list one more.
  std::optional<Place> KeepPlace();
  // The connection was not greeted: its place goes.
  void GivePlaceBack(Place place);
  // Takes entry, as "Logging In", into the place kept for it, under an id
  // unique for the life of the book; listed or waiting unlisted.
  void List(TSimpleClient& entry, Place place);
  // Names the entry, still "Logging In", after its nickname (a
  // ListedNickname), with " (2)", " (3)", ... when another guest is listed
  // under a name shown the same, and lists it if it waited unlisted.
  // Nothing, and the entry stays as it was, when the roster line would no
  // longer reach every guest or the entry's network would pass its share.
  std::optional<std::string> Name(TSimpleClient& entry, const std::string& nickname);
  void Remove(const TSimpleClient& entry);

  bool Empty() const { return entries_.empty(); }
  // The listed entries, in the order of their addition.
  const std::vector<TSimpleClient*>& Entries() const { return entries_; }
  std::vector<std::string> Names() const;
  // The names of a roster going out; each entry is marked as named in one.
  std::vector<std::string> NamesForRoster();
  // A listed or waiting entry.
  const TSimpleClient* Find(uint64_t id) const;

  // Marks kicked the entries, listed or waiting, that match and were not
  // yet; returns them.
  std::vector<TSimpleClient*> MarkKicked(const std::function<bool(const TSimpleClient&)>& match);

 private:
  // The names the next roster holds: every listed one, and a placeholder
  // for each listed place kept; and their bytes.
  size_t NameCount() const { return entries_.size() + listedPlacesKept_; }
  size_t NameBytes() const;
  size_t ListedPlaceholders() const;
  // The bytes the roster's names from entry's network take, LFs counted.
  size_t NetworkBytes(const TSimpleClient& entry) const;

  const size_t networkShare_;
  std::vector<TSimpleClient*> entries_;
  std::vector<TSimpleClient*> waiting_;  // greeted, unlisted until their nickname
  size_t listedPlacesKept_ = 0;          // connections being greeted, to be listed
  size_t unlistedPlacesKept_ = 0;        // and to wait unlisted
  uint64_t lastId_ = 0;
};

}  // namespace yoriba
