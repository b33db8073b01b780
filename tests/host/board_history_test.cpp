/*
 * Checks BoardHistory through its public calls alone: lines come back in the order they were
 * appended, each is counted with two bytes more than its text, and a line that takes the count
 * past kMaxBytes pushes out the oldest.
 */
#include "host/board_history.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace yoriba {
namespace {

TEST(BoardHistory, KeepsLinesInOrderUntilAClear) {
  BoardHistory board;
  board.Append("one");
  board.Append("two");
  EXPECT_EQ(board.Lines(), (std::deque<std::string>{"one", "two"}));
  EXPECT_EQ(board.Bytes(), 5u + 5u);  // each with its CR LF
  board.Clear();
  EXPECT_TRUE(board.Lines().empty());
  EXPECT_EQ(board.Bytes(), 0u);
  board.Append("three");
  EXPECT_EQ(board.Lines(), (std::deque<std::string>{"three"}));
}

TEST(BoardHistory, DropsTheOldestPastTheCap) {
  BoardHistory board;
  const size_t lineBytes = 1022;  // 1 KiB with CR LF
  // Each line is filled with its own index as a byte, so the content tells which was dropped; 256
  // lines of 1024 bytes make 262144.
  for (int i = 0; i < 256; ++i) board.Append(std::string(lineBytes, static_cast<char>(i)));
  EXPECT_EQ(board.Bytes(), BoardHistory::kMaxBytes);
  EXPECT_EQ(board.Lines().size(), 256u);

  board.Append("x");  // three bytes more: the oldest kilobyte goes
  EXPECT_EQ(board.Lines().size(), 256u);
  EXPECT_EQ(board.Lines().front(), std::string(lineBytes, '\x01'));
  EXPECT_EQ(board.Lines().back(), "x");
  EXPECT_EQ(board.Bytes(), BoardHistory::kMaxBytes - 1024 + 3);
}

}  // namespace
}  // namespace yoriba
