// A connection's outbox: how far behind it is, which own lines it takes,
// and what the writer is told to do.

#include "net/connection_outbox.h"

#include <deque>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace yoriba {
namespace {

using Added = ConnectionOutbox::Added;

TEST(ConnectionOutboxTest, BehindCountsTheLogNotYetSentAndOwnLinesNotYetSent) {
  ConnectionOutbox outbox;
  outbox.Sent(100, 0);  // listed when the log ended at 100
  EXPECT_EQ(outbox.Behind(100), 0u);
  EXPECT_EQ(outbox.Behind(160), 60u);
  ASSERT_EQ(outbox.Add("hello", 160, 1000), Added::kAdded);
  EXPECT_EQ(outbox.Behind(160), 67u);

  std::deque<ConnectionOutbox::OwnLine> lines;
  outbox.Take(lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at, 160u);
  EXPECT_EQ(lines[0].bytes, "hello\r\n");
  EXPECT_EQ(outbox.Behind(160), 67u) << "taken is not sent";
  outbox.Sent(160, 3);
  EXPECT_EQ(outbox.Behind(160), 4u);
}

TEST(ConnectionOutboxTest, AnOwnLineThatWouldPassTheLimitIsRefused) {
  ConnectionOutbox outbox;
  EXPECT_EQ(outbox.Add(std::string(90, 'a'), 8, 100), Added::kAdded);   // 8 + 92
  EXPECT_EQ(outbox.Add("", 8, 100), Added::kOverLimit);                  // + 2
  EXPECT_EQ(outbox.Add("", 0, 102), Added::kAdded);
}

TEST(ConnectionOutboxTest, TheWriterIsToldOfEveryChangeOnce) {
  ConnectionOutbox outbox;
  std::deque<ConnectionOutbox::OwnLine> lines;
  EXPECT_TRUE(outbox.Changed()) << "a new outbox has its orders to give";
  outbox.Take(lines);
  EXPECT_FALSE(outbox.Changed());
  outbox.Add("x", 0, 100);
  EXPECT_TRUE(outbox.Changed());
  outbox.Take(lines);
  EXPECT_FALSE(outbox.Changed());
  outbox.Hold();
  EXPECT_TRUE(outbox.Changed());
  EXPECT_TRUE(outbox.Take(lines).held);
}

// A connection held until its first byte, then told to drop what waited:
// the log up to the drop and the own lines before it go, a line written
// after it stays.
TEST(ConnectionOutboxTest, UnholdingWithADropSkipsWhatWaitedOnce) {
  ConnectionOutbox outbox;
  outbox.Hold();
  outbox.Add("greeting", 0, 1000);
  outbox.Unhold(500);
  EXPECT_EQ(outbox.Behind(500), 0u);
  outbox.Add("refused", 500, 1000);

  std::deque<ConnectionOutbox::OwnLine> lines;
  const ConnectionOutbox::Orders orders = outbox.Take(lines);
  EXPECT_FALSE(orders.held);
  EXPECT_EQ(orders.skipTo, 500u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].bytes, "refused\r\n");
  EXPECT_FALSE(outbox.Take(lines).skipTo.has_value());
}

TEST(ConnectionOutboxTest, ClosingTakesNoMoreLines) {
  struct Case {
    const char* name;
    bool closeAt;  // else closed outright
  };
  for (const Case c : {Case{"closing once sent", true}, Case{"closed", false}}) {
    SCOPED_TRACE(c.name);
    ConnectionOutbox outbox;
    outbox.Add("before", 0, 1000);
    if (c.closeAt) {
      outbox.CloseAt(40);
      outbox.CloseAt(80);  // the first place stays
    } else {
      outbox.Close();
    }
    EXPECT_EQ(outbox.Add("after", 40, 1000), Added::kClosed);
    std::deque<ConnectionOutbox::OwnLine> lines;
    const ConnectionOutbox::Orders orders = outbox.Take(lines);
    EXPECT_EQ(orders.closeAt, c.closeAt ? std::optional<uint64_t>(40) : std::nullopt);
    EXPECT_EQ(lines.size(), c.closeAt ? 1u : 0u) << "closing keeps what was written before";
  }
}

}  // namespace
}  // namespace yoriba
