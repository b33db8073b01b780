#include "host/roster_book.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "protocol/fixed_texts.h"
#include "protocol/nickname.h"

namespace yoriba {
namespace {

// A book with entries listed under the given names, in order.
class ListedBook {
 public:
  explicit ListedBook(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      TSimpleClient& entry = Add();
      if (name != kLoggingIn) book.Name(entry, name);
    }
  }

  // A new entry, listed as "Logging In" (or waiting unlisted once enough
  // are).
  TSimpleClient& Add() {
    const std::optional<RosterBook::Place> place = book.KeepPlace();
    EXPECT_TRUE(place);
    entries_.emplace_back();
    book.List(entries_.back(), place.value_or(RosterBook::Place::kListed));
    return entries_.back();
  }

  RosterBook book;

 private:
  std::deque<TSimpleClient> entries_;  // stays where it is as it grows
};

TEST(RosterBookTest, AGuestIsNamedAfterItsNicknameUnlessAnotherIsShownTheSame) {
  struct Case {
    const char* name;
    std::vector<std::string> listed;
    std::string nickname;
    std::string named;
  };
  const Case cases[] = {
      {"empty room", {}, "Taro", "Taro"},
      {"another name", {"Hanako"}, "Taro", "Taro"},
      {"taken", {"Taro"}, "Taro", "Taro (2)"},
      {"taken twice", {"Taro", "Taro (2)"}, "Taro", "Taro (3)"},
      {"a gap is filled", {"Taro", "Taro (3)"}, "Taro", "Taro (2)"},
      {"shown the same in full width", {"\x82\x73\x82\x81\x82\x92\x82\x8f"}, "Taro", "Taro (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListedBook listed(c.listed);
    TSimpleClient& newcomer = listed.Add();
    EXPECT_EQ(listed.book.Name(newcomer, c.nickname), c.named);
    EXPECT_EQ(newcomer.Name, c.named);
    EXPECT_EQ(listed.book.Names().back(), c.named);
  }
}

// However the roster fills, its line always reaches every guest: the
// place or the name that would pass the limit is refused, and the roster
// stays as it was until someone leaves.
TEST(RosterBookTest, NoPlaceIsKeptPastTheRosterLineLimit) {
  // Filled with one-byte names up to the last place.
  RosterBook book;
  std::deque<TSimpleClient> entries;
  for (size_t number = 0;; ++number) {
    ASSERT_LT(number, 100000u);
    const std::optional<RosterBook::Place> place = book.KeepPlace();
    if (!place) break;
    ASSERT_EQ(place, RosterBook::Place::kListed);
    entries.emplace_back();
    book.List(entries.back(), *place);
    if (!book.Name(entries.back(), std::string(1, static_cast<char>('!' + number % 90)) + std::to_string(number))) {
      break;
    }
  }
  EXPECT_GT(entries.size(), 100u);
  // Whatever was left: placeholders until not even one more fits.
  while (const std::optional<RosterBook::Place> place = book.KeepPlace()) {
    ASSERT_LT(entries.size(), 100000u);
    entries.emplace_back();
    book.List(entries.back(), *place);
  }
  EXPECT_FALSE(book.KeepPlace());
  // A place given back is free again; one listed is still taken.
  TSimpleClient& last = entries.back();
  book.Remove(last);
  const std::optional<RosterBook::Place> again = book.KeepPlace();
  ASSERT_TRUE(again);
  book.GivePlaceBack(*again);
  ASSERT_TRUE(book.KeepPlace());
  EXPECT_FALSE(book.KeepPlace());
}

// However many connections wait for their nickname, the roster lists a few
// of them; the others are greeted but unlisted, and a nickname lists them
// like anyone.
TEST(RosterBookTest, AFewPlaceholdersAreListedAndTheRestWaitUnlisted) {
  ListedBook listed({"A"});
  RosterBook& book = listed.book;
  std::vector<TSimpleClient*> silent;
  for (size_t i = 0; i < RosterBook::kListedPlaceholders + 5; ++i) silent.push_back(&listed.Add());
  std::vector<std::string> names{"A"};
  names.resize(1 + RosterBook::kListedPlaceholders, std::string(kLoggingIn));
  EXPECT_EQ(book.Names(), names);
  ASSERT_EQ(book.Entries().size(), names.size());

  // A waiting one is found and kicked like a listed one.
  TSimpleClient& waiting = *silent.back();
  ASSERT_EQ(book.Find(waiting.Id), &waiting);
  const auto isWaiting = [&waiting](const TSimpleClient& entry) { return &entry == &waiting; };
  EXPECT_EQ(book.MarkKicked(isWaiting), std::vector<TSimpleClient*>{&waiting});
  book.Remove(waiting);
  EXPECT_EQ(book.Find(waiting.Id), nullptr);

  // A waiting one that sends its nickname is listed at the end.
  EXPECT_EQ(book.Name(*silent[RosterBook::kListedPlaceholders], "B"), "B");
  names.push_back("B");
  EXPECT_EQ(book.Names(), names);
  // A listed placeholder that leaves makes room for the next newcomer,
  // not for one already waiting.
  book.Remove(*silent.front());
  names.erase(names.begin() + 1);
  EXPECT_EQ(book.Names(), names);
  EXPECT_EQ(book.KeepPlace(), RosterBook::Place::kListed);
  EXPECT_EQ(book.KeepPlace(), RosterBook::Place::kUnlisted);
}

sockaddr_storage Ipv4(const char* text) {
  sockaddr_storage address{};
  auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
  ipv4.sin_family = AF_INET;
  EXPECT_EQ(inet_pton(AF_INET, text, &ipv4.sin_addr), 1) << text;
  return address;
}

sockaddr_storage Ipv6(const char* text) {
  sockaddr_storage address{};
  auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
  ipv6.sin6_family = AF_INET6;
  EXPECT_EQ(inet_pton(AF_INET6, text, &ipv6.sin6_addr), 1) << text;
  return address;
}

// One network's guests hold at most their share of the roster's bytes;
// guests of other networks still get in, and a guest that leaves makes
// room in its own network.
TEST(RosterBookTest, OneNetworkHoldsItsShareOfTheRosterAtMost) {
  struct Case {
    const char* name;
    sockaddr_storage filler;     // where the network's guests come from
    sockaddr_storage sameNet;    // another address of that network
    sockaddr_storage otherNet;   // the nearest address of another network
  };
  const Case cases[] = {
      {"IPv4 /24", Ipv4("192.0.2.1"), Ipv4("192.0.2.254"), Ipv4("192.0.3.1")},
      {"IPv4-mapped counts as IPv4", Ipv6("::ffff:192.0.2.1"), Ipv4("192.0.2.9"), Ipv6("::ffff:192.0.3.1")},
      {"IPv6 /48", Ipv6("2001:db8:1::1"), Ipv6("2001:db8:1:ffff::9"), Ipv6("2001:db8:2::1")},
  };
  constexpr size_t kShare = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RosterBook book(kShare);
    std::deque<TSimpleClient> entries;
    const auto arrive = [&](const sockaddr_storage& from, const std::string& nickname) {
      const std::optional<RosterBook::Place> place = book.KeepPlace();
      EXPECT_TRUE(place);
      entries.emplace_back();
      entries.back().PeerSocket = from;
      book.List(entries.back(), place.value_or(RosterBook::Place::kListed));
      return book.Name(entries.back(), nickname);
    };
    // Nine names of 10 bytes with their LFs: 99 bytes, the share less one.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(arrive(c.filler, "filler-" + std::to_string(100 + i)));
    EXPECT_FALSE(arrive(c.sameNet, "x"));
    EXPECT_EQ(entries.back().Name, kLoggingIn);
    EXPECT_EQ(arrive(c.otherNet, "newcomer"), "newcomer");
    book.Remove(entries.front());
    EXPECT_EQ(arrive(c.sameNet, "x"), "x");
  }
}

TEST(RosterBookTest, NoNameIsGivenPastTheRosterLineLimit) {
  RosterBook book;
  std::deque<TSimpleClient> entries;
  const auto longName = [](size_t number) {
    std::string name = std::to_string(number);
    return name + std::string(kMaxNicknameLength - name.size(), 'n');
  };
  for (;;) {
    ASSERT_LT(entries.size(), 100000u);
    const std::optional<RosterBook::Place> place = book.KeepPlace();
    ASSERT_TRUE(place);  // a placeholder is shorter than any of these names
    entries.emplace_back();
    book.List(entries.back(), *place);
    if (!book.Name(entries.back(), longName(entries.size()))) break;
  }
  EXPECT_GT(entries.size(), 100u);
  TSimpleClient& refused = entries.back();
  EXPECT_EQ(refused.Name, kLoggingIn);
  const std::vector<std::string> full = book.Names();
  EXPECT_FALSE(book.Name(refused, longName(0)));
  EXPECT_EQ(book.Names(), full);
  book.Remove(entries.front());
  EXPECT_EQ(book.Name(refused, longName(0)), longName(0));
}

TEST(RosterBookTest, EntriesKeepTheOrderOfAdditionAndIdsAreNeverReused) {
  ListedBook listed({"A", "B", "C"});
  RosterBook& book = listed.book;
  ASSERT_EQ(book.Entries().size(), 3u);
  const uint64_t idOfB = book.Entries()[1]->Id;
  const uint64_t idOfC = book.Entries()[2]->Id;
  EXPECT_LT(book.Entries()[0]->Id, idOfB);
  EXPECT_LT(idOfB, idOfC);

  book.Remove(*book.Entries()[1]);
  EXPECT_EQ(book.Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(book.Find(idOfB), nullptr);
  ASSERT_NE(book.Find(idOfC), nullptr);
  EXPECT_EQ(book.Find(idOfC)->Name, "C");

  TSimpleClient& d = listed.Add();
  EXPECT_GT(d.Id, idOfC);
  book.Name(d, "D");
  EXPECT_EQ(book.Names(), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_FALSE(book.Empty());
}

TEST(RosterBookTest, AGuestIsMarkedKickedOnce) {
  ListedBook listed({"A", "B", "Ab"});
  RosterBook& book = listed.book;
  const auto startsWithA = [](const TSimpleClient& entry) { return entry.Name.front() == 'A'; };
  std::vector<std::string> marked;
  for (const TSimpleClient* entry : book.MarkKicked(startsWithA)) marked.push_back(entry->Name);
  EXPECT_EQ(marked, (std::vector<std::string>{"A", "Ab"}));
  EXPECT_TRUE(book.MarkKicked(startsWithA).empty());
  EXPECT_FALSE(book.Entries()[1]->Kicked);
  // Still listed until each departs.
  EXPECT_EQ(book.Names(), (std::vector<std::string>{"A", "B", "Ab"}));
}

}  // namespace
}  // namespace yoriba
