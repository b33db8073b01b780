#include "host/roster_book.h"

#include <algorithm>

#include "protocol/fixed_texts.h"
#include "protocol/nickname.h"
#include "protocol/roster.h"

namespace yoriba {

bool RosterBook::KeepPlace() {
  if (!RosterLineFits(RosterPayloadSize(NameCount() + 1, NameBytes() + kLoggingIn.size()))) return false;
  ++placesKept_;
  return true;
}

void RosterBook::GivePlaceBack() { --placesKept_; }

void RosterBook::List(TSimpleClient& entry) {
  --placesKept_;
  entry.Name = kLoggingIn;
  entry.Id = ++lastId_;
  entries_.push_back(&entry);
}

std::optional<std::string> RosterBook::Name(TSimpleClient& entry, const std::string& nickname) {
  // Names are compared as they are shown; a placeholder is no name, so
  // the entry's own does not count.
  std::string name = UnlistedNickname(nickname, [this](std::string_view candidate) {
    const std::string comparable = ComparableNickname(candidate);
    return std::any_of(entries_.begin(), entries_.end(), [&comparable](const TSimpleClient* listed) {
      return listed->Name != kLoggingIn && ComparableNickname(listed->Name) == comparable;
    });
  });
  // The entry's placeholder gives way to its name.
  if (!RosterLineFits(RosterPayloadSize(NameCount(), NameBytes() - entry.Name.size() + name.size()))) {
    return std::nullopt;
  }
  entry.Name = name;
  return name;
}

void RosterBook::Remove(const TSimpleClient& entry) {
  entries_.erase(std::find(entries_.begin(), entries_.end(), &entry));
}

std::vector<std::string> RosterBook::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const TSimpleClient* entry : entries_) names.push_back(entry->Name);
  return names;
}

std::vector<std::string> RosterBook::NamesForRoster() {
  for (TSimpleClient* entry : entries_) entry->Rostered = true;
  return Names();
}

const TSimpleClient* RosterBook::Find(uint64_t id) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [id](const TSimpleClient* entry) { return entry->Id == id; });
  return found == entries_.end() ? nullptr : *found;
}

std::vector<TSimpleClient*> RosterBook::MarkKicked(const std::function<bool(const TSimpleClient&)>& match) {
  std::vector<TSimpleClient*> marked;
  for (TSimpleClient* entry : entries_) {
    if (entry->Kicked || !match(*entry)) continue;
    entry->Kicked = true;
    marked.push_back(entry);
  }
  return marked;
}

size_t RosterBook::NameBytes() const {
  size_t bytes = placesKept_ * kLoggingIn.size();
  for (const TSimpleClient* entry : entries_) bytes += entry->Name.size();
  return bytes;
}

}  // namespace yoriba
