// Ban ranges as the operator writes them and as a ban from the window makes
// them, matched against peers as the listener sees them (IPv4 guests of a
// dual-stack listener arrive IPv4-mapped); and the ban file's lines.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/ban_file.h"
#include "host/ban_range.h"
#include "host/ban_range_set.h"

namespace yoriba {
namespace {

sockaddr_storage Peer(const char* text) {
  // Zeroed first, so the port and the other fields not set below have fixed values.
  sockaddr_storage peer{};
  if (std::strchr(text, ':') != nullptr) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(peer);
    ipv6.sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text, &ipv6.sin6_addr), 1) << text;
  } else {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(peer);
    ipv4.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, text, &ipv4.sin_addr), 1) << text;
  }
  return peer;
}

// One row: a range as given, its canonical text, and peers on both sides of its edges. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct RangeCase {
  const char* name;
  const char* given;
  const char* text;  // as written back
  std::vector<const char*> inside;
  std::vector<const char*> outside;
};

const RangeCase kRangeCases[] = {
    {"Ipv4Address", "192.0.2.7", "192.0.2.7/32", {"192.0.2.7", "::ffff:192.0.2.7"}, {"192.0.2.8", "::ffff:192.0.2.8"}},
    {"Ipv4Slash24", "192.0.2.0/24", "192.0.2.0/24", {"192.0.2.0", "192.0.2.255", "::ffff:192.0.2.99"},
     {"192.0.3.0", "192.0.1.255"}},
    {"Ipv4HostBitsIgnored", "192.0.2.77/25", "192.0.2.0/25", {"192.0.2.127"}, {"192.0.2.128"}},
    {"Ipv4OddPrefix", "10.0.0.0/13", "10.0.0.0/13", {"10.7.255.255"}, {"10.8.0.0"}},
    {"Ipv4Everything", "0.0.0.0/0", "0.0.0.0/0", {"1.2.3.4", "::ffff:255.255.255.255"}, {"2001:db8::1"}},
    {"Ipv6BareIsItsSlash64", "2001:db8:1:2::7", "2001:db8:1:2::/64",
     {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff"}, {"2001:db8:1:3::7", "2001:db8:1:1::7"}},
    {"Ipv6Slash128", "2001:db8::7/128", "2001:db8::7/128", {"2001:db8::7"}, {"2001:db8::8"}},
    {"Ipv6Slash48", "2001:db8:5::/48", "2001:db8:5::/48", {"2001:db8:5:ffff::1"}, {"2001:db8:6::1"}},
    {"Ipv6OddPrefix", "2001:db8::/33", "2001:db8::/33", {"2001:db8:7fff::1"}, {"2001:db8:8000::1"}},
    {"Ipv6RangeDoesNotHoldIpv4", "::/0", "::/0", {"2001:db8::1", "::1"}, {"192.0.2.1", "::ffff:192.0.2.1"}},
    {"Ipv4RangeDoesNotHoldIpv6", "0.0.0.0/8", "0.0.0.0/8", {"0.1.2.3"}, {"::1", "::"}},
    // A mapped address is the IPv4 address it carries, never an IPv6 /64.
    {"MappedAddressIsItsIpv4Address", "::ffff:127.97.0.1", "127.97.0.1/32", {"127.97.0.1", "::ffff:127.97.0.1"},
     {"::1", "::", "127.97.0.2"}},
    {"MappedRangeLosesTheMappedBits", "::ffff:192.0.2.0/120", "192.0.2.0/24", {"192.0.2.200", "::ffff:192.0.2.1"},
     {"192.0.3.0", "::1"}},
    {"MappedHexForm", "::ffff:c000:207", "192.0.2.7/32", {"192.0.2.7"}, {"::ffff:0:0"}},
    {"MappedSlash96IsAllIpv4", "::ffff:0:0/96", "0.0.0.0/0", {"10.1.2.3", "::ffff:8.8.8.8"}, {"::1", "2001:db8::1"}},
    {"MappedSlash128", "::ffff:10.0.0.1/128", "10.0.0.1/32", {"10.0.0.1"}, {"10.0.0.0"}},
};

class BanRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(BanRangeTest, HoldsWhatItShouldAndNothingElse) {
  const RangeCase& given = GetParam();
  const std::optional<BanRange> range = BanRange::Parse(given.given);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->Text(), given.text);
  EXPECT_EQ(BanRange::Parse(range->Text()), range);
  for (const char* peer : given.inside) EXPECT_TRUE(range->Contains(Peer(peer))) << peer;
  for (const char* peer : given.outside) EXPECT_FALSE(range->Contains(Peer(peer))) << peer;
}

// Makes one test per row, named after it, so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Ranges, BanRangeTest, testing::ValuesIn(kRangeCases),
                         [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// Parsing takes the whole text or nothing: surrounding spaces, signs, padded prefixes, zone names
// and host names are all refused. A mapped range needs a prefix of at least 96, since anything
// shorter would also cover addresses that are not IPv4.
TEST(BanRangeParseTest, RefusesWhatIsNoRange) {
  for (const char* text : {"", "192.0.2", "192.0.2.256", "192.0.2.1/33", "192.0.2.1/", "192.0.2.1/-1",
                           "192.0.2.1/+8", "192.0.2.1/8x", "192.0.2.1/0008", " 192.0.2.1", "192.0.2.1 ",
                           "2001:db8::/129", "2001:db8::1%eth0", "2001:db8:::1", "host.example", "/24", "*",
                           // mapped, with a prefix reaching before the IPv4 address
                           "::ffff:127.97.0.1/64", "::ffff:0:0/95", "::ffff:10.0.0.0/0"}) {
    EXPECT_FALSE(BanRange::Parse(text)) << '"' << text << '"';
  }
}

// A whole /64 is taken for IPv6 because one guest commonly has that many addresses to choose from,
// so a ban on a single one would be easy to outlive.
TEST(BanRangeOfTest, APeerIsBannedByItsIpv4AddressOrItsIpv6Slash64) {
  EXPECT_EQ(BanRange::Of(Peer("192.0.2.7"))->Text(), "192.0.2.7/32");
  EXPECT_EQ(BanRange::Of(Peer("::ffff:192.0.2.7"))->Text(), "192.0.2.7/32");
  EXPECT_EQ(BanRange::Of(Peer("2001:db8:1:2:3:4:5:6"))->Text(), "2001:db8:1:2::/64");
  // A zeroed peer has the family AF_UNSPEC, neither IPv4 nor IPv6, so there is no range to make.
  EXPECT_FALSE(BanRange::Of(sockaddr_storage{}));
}

TEST(BanFileTest, RangesCommentsBlankLinesAndBadLinesWithTheirNumbers) {
  const BanFile file = ReadBanFileText(
      "# spammers\n"
      "192.0.2.7\n"
      "\n"
      "  198.51.100.0/24   # the whole office\r\n"
      "2001:db8:1::/48\n"
      "not-an-address\n"
      "2001:db8:2::9\n"
      "   # indented comment\n"
      "10.0.0.0/40\n"
      "2001:db8::1/128");
  std::vector<std::string> ranges;
  for (const BanRange& range : file.ranges) ranges.push_back(range.Text());
  // Ranges keep the file's order. The fourth line also shows that leading spaces, a trailing
  // comment and the carriage return are dropped before parsing.
  EXPECT_EQ(ranges, (std::vector<std::string>{"192.0.2.7/32", "198.51.100.0/24", "2001:db8:1::/48",
                                              "2001:db8:2::/64", "2001:db8::1/128"}));
  // Stops the test before the indexing below if the count is wrong.
  ASSERT_EQ(file.badLines.size(), 2u);
  EXPECT_EQ(file.badLines[0].number, 6);
  EXPECT_EQ(file.badLines[0].text, "not-an-address");
  EXPECT_EQ(file.badLines[1].number, 9);
  EXPECT_EQ(file.badLines[1].text, "10.0.0.0/40");
}

TEST(BanFileTest, MappedFormsAreIpv4OrBadLines) {
  const BanFile file = ReadBanFileText("::ffff:127.97.0.1\n::ffff:127.98.0.0/112\n::ffff:127.99.0.1/64\n");
  std::vector<std::string> ranges;
  for (const BanRange& range : file.ranges) ranges.push_back(range.Text());
  EXPECT_EQ(ranges, (std::vector<std::string>{"127.97.0.1/32", "127.98.0.0/16"}));
  ASSERT_EQ(file.badLines.size(), 1u);
  EXPECT_EQ(file.badLines[0].number, 3);
}

TEST(BanFileTest, AnEmptyFileBansNothing) {
  EXPECT_TRUE(ReadBanFileText("").ranges.empty());
  EXPECT_TRUE(ReadBanFileText("\n# nothing yet\n\n").badLines.empty());
}

// Each text must be a valid range, since the parse result is dereferenced unchecked.
std::vector<BanRange> Ranges(std::initializer_list<const char*> texts) {
  std::vector<BanRange> ranges;
  for (const char* text : texts) ranges.push_back(*BanRange::Parse(text));
  return ranges;
}

// Turns the answer into text so that a failure prints readable ranges; nullopt means that no range
// holds the peer. The peer must be IPv4 or IPv6, as AddressOf's result is dereferenced unchecked.
std::optional<std::string> HoldingText(const BanRangeSet& set, const char* peer) {
  const std::optional<BanRange> range = set.RangeHolding(*BanRange::AddressOf(Peer(peer)));
  if (!range) return std::nullopt;
  return range->Text();
}

struct SetCase {
  const char* peer;
  std::optional<std::string> holding;  // the widest range holding the peer
};

TEST(BanRangeSetTest, FindsTheWidestRangeHoldingAnAddressWhateverTheOrderGiven) {
  const std::vector<BanRange> given = Ranges({
      "10.1.2.3", "10.1.0.0/16", "10.1.2.0/24",      // nested, narrowest first
      "10.2.0.0/24", "10.2.1.0/24",                   // side by side
      "10.3.0.0/16", "10.3.0.0/16",                   // twice
      "192.0.2.7", "192.0.2.9",                       // single addresses with a gap
      "0.0.0.0/32", "255.255.255.255/32",             // the ends
      "2001:db8::/32", "2001:db8:1::/48",             // IPv6 nested
      "2001:db8:ffff:ffff::1",                        // a /64 at the end of the /32, inside it
      "fe80::/10", "::1/128", "::ffff:172.16.0.0/108"});
  const SetCase cases[] = {
      {"10.1.2.3", "10.1.0.0/16"},   {"10.1.255.255", "10.1.0.0/16"}, {"10.0.255.255", std::nullopt},
      {"10.2.0.255", "10.2.0.0/24"}, {"10.2.1.0", "10.2.1.0/24"},     {"10.2.2.0", std::nullopt},
      {"10.3.9.9", "10.3.0.0/16"},   {"192.0.2.7", "192.0.2.7/32"},   {"192.0.2.8", std::nullopt},
      {"::ffff:192.0.2.9", "192.0.2.9/32"}, {"0.0.0.0", "0.0.0.0/32"}, {"0.0.0.1", std::nullopt},
      {"255.255.255.255", "255.255.255.255/32"}, {"255.255.255.254", std::nullopt},
      {"172.16.5.5", "172.16.0.0/12"}, {"172.32.0.0", std::nullopt},
      {"2001:db8:1::5", "2001:db8::/32"}, {"2001:db8:ffff:ffff::9", "2001:db8::/32"},
      {"2001:db9::", std::nullopt},  {"fe80::1", "fe80::/10"},       {"fec0::1", std::nullopt},
      {"::1", "::1/128"},            {"::2", std::nullopt},
      // An IPv4 range never holds an IPv6 address of the same bits, nor the reverse.
      {"::a01:203", std::nullopt},
  };
  // As given, the 10.1 ranges come narrowest first, so a wider one must take over those already in
  // the set. Reversed, the widest comes first and the narrower ones must not displace it.
  std::vector<BanRange> reversed(given.rbegin(), given.rend());
  for (const std::vector<BanRange>& order : {given, reversed}) {
    // Given at once, as a ban file is, or one at a time, as the window bans.
    BanRangeSet oneByOne;
    for (const BanRange& range : order) oneByOne.Add(range);
    // Two orders and two ways of building make four sets, and all must give the same answers; a
    // difference between the two ways would make a ban act differently after the file is read
    // again.
    for (const BanRangeSet& set : {BanRangeSet(order), oneByOne}) {
      for (const SetCase& c : cases) EXPECT_EQ(HoldingText(set, c.peer), c.holding) << c.peer;
    }
  }
}

// A default-constructed set must answer for both families without any range to search.
TEST(BanRangeSetTest, AnEmptySetHoldsNothing) {
  EXPECT_FALSE(HoldingText(BanRangeSet(), "10.0.0.1"));
  EXPECT_FALSE(HoldingText(BanRangeSet(), "::1"));
}

}  // namespace
}  // namespace yoriba
