/*
 * Checks how one decoded text from the host turns into calls on the view. ActOnReceivedText sorts
 * the text into the log, the roster or the whiteboard by way of a TickChanges, and the
 * RecordingView behind it writes down what came out as strings to compare. The last test feeds
 * SaysRoomClosed directly, with entries that differ from the room's own in one respect each or
 * lack the form of an entry.
 */
#include "guest/received_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest/room_closing.h"
#include "guest/tick_changes.h"
#include "protocol/fixed_texts.h"
#include "support/recording_view.h"

namespace yoriba {
namespace {

using test::RecordingView;

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> calls;
};

TEST(ReceivedText, DispatchesByFirstByteAndName) {
  // The literals are split after \x46 because a hex escape takes in every hex digit that follows,
  // so the a of the name would become part of it. An empty list of calls means that the text is
  // dropped without a trace, not shown as plain text.
  const Case cases[] = {
      {"Empty", "", {}},
      {"ChatEntry", "\x81\x46" "a\x81\x46" "1/2/03\r\nhi\r\n",
       {"append:\x81\x46" "a\x81\x46" "1/2/03\r\nhi\r\n"}},
      {"PlainText", "hello", {"append:hello"}},
      {"AtNotFirst", "x@CLR:", {"append:x@CLR:"}},
      {"Clients", "@CLIENTS:a\nb", {"names:[a][b]"}},
      {"ClientsBlanksAroundNameAndPayload", "@ CLIENTS : Taro ", {"names:[Taro]"}},
      {"ClientsDoubleLfGivesEmptyItem", "@CLIENTS:a\n\nb", {"names:[a][][b]"}},
      {"ClientsCrLfAndLoneCr", "@CLIENTS:a\r\nb\rc", {"names:[a][b][c]"}},
      {"ClientsEmptyPayload", "@CLIENTS:", {"names:"}},
      {"ClientsLowerCaseIgnored", "@clients:a", {}},
      {"Draw", "@DRAW:1:2:3:4:", {"draw:1:2:3:4:", "repaint"}},
      {"DrawPayloadTrimmed", "@ DRAW :  1:2:3:4: ", {"draw:1:2:3:4:", "repaint"}},
      {"DrawEmptyPayload", "@DRAW:", {"draw:", "repaint"}},
      {"Styled", "@STROKE:FF0000:6:1:2:3:4:", {"styled:FF0000/6:1,2:3,4", "repaint"}},
      {"StyledPayloadTrimmed", "@ STROKE : 00FF00:1:5:5:5:5: ", {"styled:00FF00/1:5,5:5,5", "repaint"}},
      {"StyledUnreadableDropped", "@STROKE:red:6:1:2:3:4:", {}},
      {"StyledWidthOutOfRangeDropped", "@STROKE:FF0000:33:1:2:3:4:", {}},
      {"StyledBadPointDropped", "@STROKE:FF0000:6:1:2:3:", {}},
      {"StyledLowerCaseNameIgnored", "@stroke:FF0000:6:1:2:3:4:", {}},
      {"Clear", "@CLR:", {"clear", "repaint"}},
      {"ClearIgnoresPayload", "@CLR:anything", {"clear", "repaint"}},
      {"ClearWithoutColonIgnored", "@CLR", {}},
      {"AtAlone", "@", {}},
      {"EmptyName", "@:x", {}},
      {"UnknownName", "@HELLO:x", {}},
      {"NameWithAtIsNotTrimmed", "@@CLR:", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view and a fresh TickChanges for each case keep one case's calls out of the next.
    RecordingView view;
    TickChanges changes(view);
    ActOnReceivedText(c.text, changes);
    // Log lines, names and the repaint are held back until Show, so the calls are complete only
    // after it.
    changes.Show();
    EXPECT_EQ(view.calls, c.calls);
  }
}

TEST(ReceivedText, DrawingErrorReachesTheCaller) {
  RecordingView view;
  TickChanges changes(view);
  view.drawError = "'' is not a valid integer value";
  // The view throws from its drawing call, and the error must pass through ActOnReceivedText
  // rather than be dropped there as an unreadable @STROKE is.
  EXPECT_THROW(ActOnReceivedText("@DRAW:", changes), std::runtime_error);
}

// Only the room itself can say it closes: an entry in the host voice with
// that text alone.
TEST(ReceivedText, TheRoomsClosingIsItsOwnEntryOnly) {
  const std::string colon = "\x81\x46";  // ：
  const std::string voice(kHostVoice);
  const std::string closed(kRoomClosed);
  struct Case {
    const char* name;
    std::string text;
    bool closing;
  };
  // The fourth case begins with the same bytes as the room's entry, colon, voice and colon, and
  // differs by the x that follows where the date should be. A check of the beginning alone would
  // take it for the room.
  const Case cases[] = {
      {"the room's entry", colon + voice + colon + "2024/01/02 3:04:05\r\n" + closed + "\r\n", true},
      {"at midnight, the date alone", colon + voice + colon + "2024/01/02\r\n" + closed + "\r\n", true},
      {"a guest saying it", colon + "Taro" + colon + "2024/01/02 3:04:05\r\n" + closed + "\r\n", false},
      {"a guest named as the voice and more", colon + voice + colon + "x" + colon + "2024/01/02\r\n" + closed + "\r\n",
       false},
      {"more than the words", colon + voice + colon + "2024/01/02\r\n" + closed + "!\r\n", false},
      {"another word of the room", colon + voice + colon + "2024/01/02\r\n" + std::string(kKickedNotice) + "\r\n",
       false},
      {"the words as plain text", closed, false},
      {"as a control message", "@" + closed + ":", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SaysRoomClosed(c.text), c.closing) << c.name;
}

}  // namespace
}  // namespace yoriba
