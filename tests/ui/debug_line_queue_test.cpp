/*
 * Checks a queue that several threads push lines into while one reader empties it in batches. Push
 * tells whether the reader needs waking, and TakeAll hands over what is waiting and starts afresh,
 * drop count included. The first two tests run on one thread; the last races four writers against
 * the reader.
 */
#include "ui/debug_line_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace yoriba {
namespace {

TEST(DebugLineQueue, WakeUpOnlyForTheFirstLineWaiting) {
  DebugLineQueue queue;
  EXPECT_TRUE(queue.Push("a"));
  EXPECT_FALSE(queue.Push("b"));
  EXPECT_EQ(queue.TakeAll(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(queue.TakeAll().empty());
  EXPECT_TRUE(queue.Push("c"));
}

// A window that does not keep up is told how much it missed, and the
// queue's memory stays bounded meanwhile.
TEST(DebugLineQueue, DropsPastItsBoundAndSaysHowMany) {
  DebugLineQueue queue;
  for (size_t i = 0; i < DebugLineQueue::kLimit + 5; ++i) queue.Push(std::to_string(i));
  const std::vector<std::string> taken = queue.TakeAll();
  ASSERT_EQ(taken.size(), DebugLineQueue::kLimit + 1);
  EXPECT_EQ(taken.front(), "0");
  EXPECT_EQ(taken[DebugLineQueue::kLimit - 1], std::to_string(DebugLineQueue::kLimit - 1));
  EXPECT_EQ(taken.back(), "(5 debug lines dropped: the window did not keep up)");
  EXPECT_TRUE(queue.Push("again"));
  EXPECT_EQ(queue.TakeAll(), (std::vector<std::string>{"again"}));
}

TEST(DebugLineQueue, KeepsTheOrderOfEachThreadAndLosesNothing) {
  DebugLineQueue queue;
  constexpr int kThreads = 4;
  constexpr int kLines = 2000;
  std::vector<std::string> taken;
  int wakeUps = 0;
  {
    // A jthread joins when the block ends, so the writers are done with the queue before the lines
    // are checked.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&queue, t] {
        for (int i = 0; i < kLines; ++i) queue.Push(std::to_string(t) + ":" + std::to_string(i));
      });
    }
    while (taken.size() < kThreads * kLines) {
      std::vector<std::string> batch = queue.TakeAll();
      if (!batch.empty()) ++wakeUps;
      taken.insert(taken.end(), batch.begin(), batch.end());
      std::this_thread::yield();
    }
  }
  ASSERT_EQ(taken.size(), static_cast<size_t>(kThreads * kLines));
  std::map<int, int> next;
  for (const std::string& line : taken) {
    const int thread = std::stoi(line.substr(0, line.find(':')));
    const int index = std::stoi(line.substr(line.find(':') + 1));
    // next starts at 0 for a new thread, so a lost, doubled or swapped line shows as a different
    // index.
    EXPECT_EQ(index, next[thread]++) << line;
  }
  EXPECT_GT(wakeUps, 0);
}

}  // namespace
}  // namespace yoriba
