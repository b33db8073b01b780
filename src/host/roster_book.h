#pragma once

// The room's roster: the guests listed, in the order of their addition,
// and a place kept as "Logging In" for each connection being greeted. A
// connection is let in, and a guest given its name, only while the roster
// line that lists everyone still reaches every guest: one name more would
// otherwise leave nobody able to read any roster again. No two guests are
// listed under one name. Pure bookkeeping, not locked: the room keeps it
// under its roster lock. The entries belong to their connections' sessions.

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
  // Keeps a place for a connection about to be greeted; false when the
  // roster line could not list one more.
  bool KeepPlace();
  // The connection was not greeted: its place goes.
  void GivePlaceBack();
  // Lists entry, as "Logging In", in the place kept for it, under an id
  // unique for the life of the book.
  void List(TSimpleClient& entry);
  // Names the listed entry, still "Logging In", after its nickname (a
  // ListedNickname), with " (2)", " (3)", ... when another guest is listed
  // under a name shown the same. Nothing, and the entry keeps its
  // placeholder, when the roster line would no longer reach every guest.
  std::optional<std::string> Name(TSimpleClient& entry, const std::string& nickname);
  void Remove(const TSimpleClient& entry);

  bool Empty() const { return entries_.empty(); }
  // In the order of their addition.
  const std::vector<TSimpleClient*>& Entries() const { return entries_; }
  std::vector<std::string> Names() const;
  // The names of a roster going out; each entry is marked as named in one.
  std::vector<std::string> NamesForRoster();
  const TSimpleClient* Find(uint64_t id) const;

  // Marks kicked the listed entries that match and were not yet; returns
  // them.
  std::vector<TSimpleClient*> MarkKicked(const std::function<bool(const TSimpleClient&)>& match);

 private:
  // The names the next roster holds: every listed one, and a placeholder
  // for each place kept; and their bytes.
  size_t NameCount() const { return entries_.size() + placesKept_; }
  size_t NameBytes() const;

  std::vector<TSimpleClient*> entries_;
  size_t placesKept_ = 0;  // connections being greeted, not yet listed
  uint64_t lastId_ = 0;
};

}  // namespace yoriba
