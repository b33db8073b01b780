/*
 * Checks how TickChanges gathers one tick's changes and passes them to a view, with RecordingView
 * keeping the calls in order. Drawing and clearing go straight through, while texts and the roster
 * wait for Show, apart from full batches of texts, which leave early. Show then hands over what is
 * left and asks for a repaint if the board was touched.
 */
#include "guest/tick_changes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/recording_view.h"

namespace yoriba {
namespace {

using test::RecordingView;

// Only the last roster survives the tick, so {"a", "b"} never reaches the view, and two pieces and
// a clear cost a single repaint.
TEST(TickChanges, EachPaneChangesOnceWithWhatTheTickGathered) {
  RecordingView view;
  TickChanges changes(view);
  changes.AppendMessage("one");
  changes.ReplaceNicknames({"a", "b"});
  changes.DrawPiece("1:2:3:4:");
  changes.AppendMessage("two");
  changes.ClearWhiteboard();
  changes.ReplaceNicknames({"c"});
  changes.DrawPiece("5:6:7:8:");
  changes.AppendMessage("three");
  // Drawing reaches the surface at once and in order; the rest waits.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"draw:1:2:3:4:", "clear", "draw:5:6:7:8:"}));

  view.calls.clear();
  changes.Show();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"append:one", "append:two", "append:three",
                                                  "names:[c]", "repaint"}));
  // The calls list each text separately; this shows that the three came in one edit.
  EXPECT_EQ(view.appendSizes, std::vector<size_t>{3});

  // Shown once: nothing is left for the next tick.
  view.calls.clear();
  changes.Show();
  EXPECT_TRUE(view.calls.empty());
  // The size list was not cleared, so it would also reveal an edit with no texts in it.
  EXPECT_EQ(view.appendSizes, std::vector<size_t>{3});
}

TEST(TickChanges, ALongRunOfTextsGoesToTheLogInEditsOfAFixedSize) {
  constexpr size_t kEdit = TickChanges::kMessagesPerEdit;
  RecordingView view;
  TickChanges changes(view);
  for (size_t i = 0; i < 2 * kEdit + 7; ++i) changes.AppendMessage(std::to_string(i));
  // The full edits went out as they filled; the rest waits for the tick's end.
  EXPECT_EQ(view.appendSizes, (std::vector<size_t>{kEdit, kEdit}));
  changes.Show();
  EXPECT_EQ(view.appendSizes, (std::vector<size_t>{kEdit, kEdit, 7}));
  // An exact count also proves that Show adds no roster or repaint call when only texts were
  // gathered, and it guards the indexing below.
  ASSERT_EQ(view.calls.size(), 2 * kEdit + 7);
  for (size_t i = 0; i < view.calls.size(); ++i) EXPECT_EQ(view.calls[i], "append:" + std::to_string(i));
}

// An empty roster has to be kept apart from no roster at all, or the names of guests who left
// would stay in the list.
TEST(TickChanges, AnEmptyRosterStillEmptiesTheList) {
  RecordingView view;
  TickChanges changes(view);
  changes.ReplaceNicknames({"a"});
  changes.ReplaceNicknames({});
  changes.Show();
  EXPECT_EQ(view.calls, std::vector<std::string>{"names:"});
}

TEST(TickChanges, ABadPieceIsRepaintedWithTheLinesDrawnBeforeIt) {
  RecordingView view;
  TickChanges changes(view);
  view.drawError = "bad";
  // The error reaches the caller, yet the repaint must still be owed, since part of the piece may
  // already be on the surface.
  EXPECT_THROW(changes.DrawPiece("1:2:x:"), std::runtime_error);
  changes.Show();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"draw:1:2:x:", "repaint"}));
}

}  // namespace
}  // namespace yoriba
