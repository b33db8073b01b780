/*
 * Feeds SentTexts scripted sends and arrivals at made-up times and checks which waiting text each
 * arrival settles. Sent hands back a mark for a text that waits; Arrived later reports that mark
 * as delivered, or lists the marks it passed over as lost. Each SentTexts is given Connected
 * first, and the name learned from the guest's own arrival then decides whose entries count. The
 * time is an argument of the calls, so the silence tests can probe single seconds without
 * sleeping.
 */
#include "guest/sent_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

using Clock = SentTexts::Clock;
using std::chrono::seconds;

// An hour past the clock's epoch, so no time used here equals a default-constructed time_point.
const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

// The time stamp is fixed, so two entries with the same sender and text are identical; the
// repeated "w" entries below can be told apart only by their order.
std::string Entry(std::string_view sender, std::string_view text) {
  return ChatEntry(sender, "2026/12/18 3:00:00", text);
}
std::string Arrival(std::string_view name) { return Entry(kHostVoice, std::string(name) + std::string(kArrivalSuffix)); }

// A number counts only as digits in brackets after the name: "Taro (12)" fits Taro, while "Taro
// (x)" and "Taro ()" do not. In CutAndNumbered the listed base has 62 letters against the
// nickname's 64, so a shortened base still fits when a number follows it.
TEST(RoomFormOf, NamesTheRoomCouldHaveMadeOfANickname) {
  const std::string nanashi(kDefaultNickname);
  struct Case {
    const char* name;
    std::string listed;
    std::string nickname;
    bool form;
  };
  const Case cases[] = {
      {"SameName", "Taro", "Taro", true},
      {"Numbered", "Taro (2)", "Taro", true},
      {"NumberedHigh", "Taro (12)", "Taro", true},
      {"ListedFormTrimmed", "Taro", "\x81\x40Taro", true},  // an ideographic space goes
      {"EmptyNicknameIsNanashi", nanashi, "", true},
      {"HostVoiceIsNanashi", nanashi + " (2)", std::string(kHostVoice), true},
      {"CutAndNumbered", std::string(62, 'a') + " (2)", std::string(64, 'a'), true},
      {"OtherName", "Jiro", "Taro", false},
      {"OtherNumbered", "Jiro (2)", "Taro", false},
      {"NotANumber", "Taro (x)", "Taro", false},
      {"NoNumber", "Taro ()", "Taro", false},
      {"LongerThanTheNickname", "Taroo", "Taro", false},
      {"Empty", "", "Taro", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoomFormOf(c.listed, c.nickname), c.form);
  }
}

// One step of a conversation: what is sent or arrives, and what the marks
// then say.
struct Step {
  enum Kind { kSend, kArrive } kind;
  std::string text;
  // Added to a running clock, so delays add up over a case instead of counting from its start.
  int secondsLater = 0;
  // Left empty on a send, this still demands something: Sent must return no mark, as for "@CLR:".
  std::optional<uint64_t> mark = {};        // kSend: the mark made
  std::optional<uint64_t> delivered = {};   // kArrive
  std::vector<uint64_t> lost = {};          // kArrive
  std::optional<std::string> renamed = {};  // kArrive
};

// Marks count from 1 in each case because each case has its own SentTexts. In
// PassedOverMarksAreLost the texts a, b and c get 1, 2 and 3; the entry for c delivers 3 and
// reports 1 and 2 as lost, so nothing waits at the end.
TEST(SentTexts, EntriesAnswerTheirMarksInTheOrderSent) {
  struct Case {
    const char* name;
    std::string nickname;
    std::vector<Step> steps;
    size_t waitingAtEnd;
  };
  // The rows fill Step by position, so an expected new name has to come seventh, after empty
  // braces for the mark, the delivery and the losses.
  const Case cases[] = {
      {"OwnEntryAnswers",
       "Taro",
       {{Step::kArrive, Arrival("Taro")},
        {Step::kSend, "hello", 0, 1},
        {Step::kArrive, Entry("Taro", "hello"), 0, {}, 1}},
       0},
      {"ControlMessageWaitsForNothing", "Taro", {{Step::kSend, "@CLR:", 0, {}}}, 0},
      {"SameTextFromAnotherGuestDoesNotAnswer",
       "Taro",
       {{Step::kArrive, Arrival("Taro")},
        {Step::kSend, "hi", 0, 1},
        {Step::kArrive, Entry("Jiro", "hi")},
        {Step::kArrive, Entry("Taro", "hi"), 0, {}, 1}},
       0},
      {"HostVoiceDoesNotAnswer",
       "Taro",
       {{Step::kArrive, Arrival("Taro")}, {Step::kSend, "hi", 0, 1}, {Step::kArrive, Entry(kHostVoice, "hi")}},
       1},
      {"RenamedByTheRoom",
       "Taro",
       {{Step::kArrive, Arrival("Taro (2)"), 0, {}, {}, {}, std::string("Taro (2)")},
        {Step::kSend, "hi", 0, 1},
        {Step::kArrive, Entry("Taro", "hi")},  // the other Taro, already in the room
        {Step::kArrive, Entry("Taro (2)", "hi"), 0, {}, 1}},
       0},
      {"ReservedNameBecomesNanashi",
       std::string(kHostVoice),
       {{Step::kArrive, Arrival(kDefaultNickname), 0, {}, {}, {}, std::string(kDefaultNickname)},
        {Step::kSend, "hi", 0, 1},
        {Step::kArrive, Entry(kDefaultNickname, "hi"), 0, {}, 1}},
       0},
      {"SomeoneElsesArrivalTeachesNothing",
       "Taro",
       {{Step::kArrive, Arrival("Jiro")},
        {Step::kArrive, Arrival("Taro"), 0, {}, {}, {}, {}},
        {Step::kSend, "hi", 0, 1},
        {Step::kArrive, Entry("Taro", "hi"), 0, {}, 1}},
       0},
      {"RepeatedTextsAnswerInOrder",
       "Taro",
       {{Step::kArrive, Arrival("Taro")},
        {Step::kSend, "w", 0, 1},
        {Step::kSend, "w", 0, 2},
        {Step::kArrive, Entry("Taro", "w"), 0, {}, 1},
        {Step::kArrive, Entry("Taro", "w"), 0, {}, 2}},
       0},
      {"PassedOverMarksAreLost",
       "Taro",
       {{Step::kArrive, Arrival("Taro")},
        {Step::kSend, "a", 0, 1},
        {Step::kSend, "b", 0, 2},
        {Step::kSend, "c", 0, 3},
        {Step::kArrive, Entry("Taro", "c"), 0, {}, 3, {1, 2}}},
       0},
      {"WithoutAnArrivalAnyGuestsEntryAnswersAndNamesTheGuest",
       "Taro",
       {{Step::kSend, "a", 0, 1},
        {Step::kSend, "b", 0, 2},
        {Step::kArrive, Entry("Someone", "a"), 0, {}, 1},
        {Step::kArrive, Entry("Other", "b")},
        {Step::kArrive, Entry("Someone", "b"), 0, {}, 2}},
       0},
      {"MultiLineText",
       "Taro",
       {{Step::kArrive, Arrival("Taro")},
        {Step::kSend, "one\r\ntwo", 0, 1},
        {Step::kArrive, Entry("Taro", "one"), 0, {}},
        {Step::kArrive, Entry("Taro", "one\r\ntwo"), 0, {}, 1}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentTexts sent;
    Clock::time_point now = kStart;
    sent.Connected(c.nickname, now);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      now += seconds(step.secondsLater);
      if (step.kind == Step::kSend) {
        EXPECT_EQ(sent.Sent(step.text, now), step.mark);
      } else {
        // The three expectations are compared even where a row leaves them out, so an arrival that
        // should change nothing fails the case if it delivers, loses or renames.
        const SentTexts::Arrival arrival = sent.Arrived(step.text, now);
        EXPECT_EQ(arrival.delivered, step.delivered);
        EXPECT_EQ(arrival.lost, step.lost);
        EXPECT_EQ(arrival.renamed, step.renamed);
      }
    }
    // Catches a text settled without being reported: in HostVoiceDoesNotAnswer the host's "hi"
    // must leave the guest's own "hi" waiting, so the count stays 1.
    EXPECT_EQ(sent.Waiting(), c.waitingAtEnd);
  }
}

// Silence begins ten seconds after the later of the last arrival and the send. The text goes out
// at 60, so 69 is too early and 70 is not, although the last arrival was at 0.
TEST(SentTexts, SilenceIsToldOnceWhileTextsWaitAndNothingArrives) {
  SentTexts sent;
  sent.Connected("Taro", kStart);
  sent.Arrived(Arrival("Taro"), kStart);
  // A quiet room is no silence until something waits.
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(60)));
  ASSERT_TRUE(sent.Sent("hi", kStart + seconds(60)));
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(69)));
  EXPECT_TRUE(sent.SilenceBegan(kStart + seconds(70)));
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(90)));  // once
  // Anything at all ends it; the text still waits for its own entry.
  const SentTexts::Arrival roster = sent.Arrived("@CLIENTS:Taro", kStart + seconds(95));
  // Set only by the first arrival after a silence was told; the same roster one second later no
  // longer sets it.
  EXPECT_TRUE(roster.answeredAgain);
  EXPECT_FALSE(roster.delivered);
  // This roster also restarts the count: ten seconds from 96 make 106, so 105 is still too early.
  EXPECT_FALSE(sent.Arrived("@CLIENTS:Taro", kStart + seconds(96)).answeredAgain);
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(105)));
  EXPECT_TRUE(sent.SilenceBegan(kStart + seconds(106)));
  EXPECT_EQ(sent.Arrived(Entry("Taro", "hi"), kStart + seconds(107)).delivered, 1u);
  // The entry at 107 settled the only waiting text, so even 93 quiet seconds are no silence.
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(200)));
}

// A busy room that stops: the last arrival came after the text was sent.
TEST(SentTexts, SilenceCountsFromTheLastArrival) {
  SentTexts sent;
  sent.Connected("Taro", kStart);
  // Sent at 0, with Jiro's entry at 5. Counted from the send, silence would begin at 10; counted
  // from the arrival it begins at 15, which the checks at 14 and 15 tell apart.
  ASSERT_TRUE(sent.Sent("hi", kStart));
  sent.Arrived(Entry("Jiro", "busy"), kStart + seconds(5));
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(14)));
  EXPECT_TRUE(sent.SilenceBegan(kStart + seconds(15)));
}

TEST(SentTexts, AnEndListsWhatWaitsAndANewConnectionStartsOver) {
  SentTexts sent;
  sent.Connected("Taro", kStart);
  sent.Arrived(Arrival("Taro (2)"), kStart);
  const std::optional<uint64_t> first = sent.Sent("a", kStart);
  const std::optional<uint64_t> second = sent.Sent("b", kStart);
  // Both marks are dereferenced below, so the test stops here if either is missing.
  ASSERT_TRUE(first && second);
  // Ended hands over the waiting marks in the order sent and empties the list, so the quiet minute
  // that follows has nothing to report.
  EXPECT_EQ(sent.Ended(), (std::vector<uint64_t>{*first, *second}));
  EXPECT_EQ(sent.Waiting(), 0u);
  EXPECT_FALSE(sent.SilenceBegan(kStart + seconds(60)));

  sent.Connected("Taro", kStart + seconds(60));
  // The name "Taro (2)" belonged to the old connection; it has to be forgotten, and no name is
  // known until the next arrival teaches one.
  EXPECT_FALSE(sent.RoomName());
  const SentTexts::Arrival arrival = sent.Arrived(Arrival("Taro"), kStart + seconds(60));
  EXPECT_FALSE(arrival.renamed);
  EXPECT_EQ(sent.RoomName(), std::string("Taro"));
  const std::optional<uint64_t> third = sent.Sent("a", kStart + seconds(60));
  ASSERT_TRUE(third);
  EXPECT_GT(*third, *second);  // numbers are never reused: old marks stay apart
}

}  // namespace
}  // namespace yoriba
