#include "host/roster_book.h"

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

  // A new entry, listed as "Logging In".
  TSimpleClient& Add() {
    EXPECT_TRUE(book.KeepPlace());
    entries_.emplace_back();
    book.List(entries_.back());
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
  RosterBook book;
  int kept = 0;
  while (book.KeepPlace()) ASSERT_LT(++kept, 100000);
  EXPECT_GT(kept, 100);
  EXPECT_FALSE(book.KeepPlace());
  // A place given back is free again; one listed is still taken.
  book.GivePlaceBack();
  ASSERT_TRUE(book.KeepPlace());
  TSimpleClient entry;
  book.List(entry);
  EXPECT_FALSE(book.KeepPlace());
  EXPECT_EQ(book.Names(), std::vector<std::string>{std::string(kLoggingIn)});
  book.Remove(entry);
  EXPECT_TRUE(book.KeepPlace());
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
    ASSERT_TRUE(book.KeepPlace());  // a placeholder is shorter than any of these names
    entries.emplace_back();
    book.List(entries.back());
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
