/*
 * Pins the exact text of dates and times and the way their format is read from a locale. A
 * DateTimeFormat holds the rules; it is filled by hand here, derived from strftime-like patterns,
 * or taken from a named locale or the environment, and FormatDateTime applies it to a
 * LocalDateTime. Small builder functions give the formats used by the big table, each changing
 * just a few fields from the defaults. The last tests compare the current time with the same
 * formatting done by hand, and check how a debug line is put together.
 */
#include "text/date_time.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace yoriba {
namespace {

// Shift-JIS texts used below.
const std::string kAm = "\x8c\xdf\x91\x4f";    // "午前"
const std::string kPm = "\x8c\xdf\x8c\xe3";    // "午後"
const std::string kYear = "\x94\x4e";          // "年"
const std::string kMonth = "\x8c\x8e";         // "月"
const std::string kDay = "\x93\xfa";           // "日"
const std::string kHour = "\x8e\x9e";          // "時"
const std::string kMinute = "\x95\xaa";        // "分"
const std::string kSecond = "\x95\x62";        // "秒"

// All defaults: with no date pattern the date is month/day/two-digit year without padding,
// followed by a padded 24-hour time, as in "1/5/26 13:05:09".
DateTimeFormat Fallback24() { return DateTimeFormat{}; }

// Replaces only the date pattern, so the time rules stay at their defaults.
DateTimeFormat WithPattern(std::string pattern) {
  DateTimeFormat format;
  format.datePattern = std::move(pattern);
  return format;
}

// The dash in %-m and %-d drops the padding, so 5 January 2026 is "1/5/2026".
DateTimeFormat Us12() {
  DateTimeFormat format;
  format.datePattern = "%-m/%-d/%Y";
  format.twelveHour = true;
  format.hourLeadingZero = false;
  format.amDesignator = "AM";
  format.pmDesignator = "PM";
  return format;
}

// Differs from Us12 only in padding the hour: "09:05:00 AM" where Us12 would give "9:05:00 AM".
DateTimeFormat Us12LeadingZero() {
  DateTimeFormat format = Us12();
  format.hourLeadingZero = true;
  return format;
}

// The designator goes between date and hour, with a blank on both sides: "2026/01/05 午前 9:05:00".
DateTimeFormat JapaneseDesignatorFirst() {
  DateTimeFormat format;
  format.datePattern = "%Y/%m/%d";
  format.twelveHour = true;
  format.hourLeadingZero = false;
  format.designatorFirst = true;
  format.amDesignator = kAm;
  format.pmDesignator = kPm;
  return format;
}

// Only the hour loses its zero; minutes and seconds keep theirs, as in "9:05:00".
DateTimeFormat NoLeadingZero24() {
  DateTimeFormat format;
  format.hourLeadingZero = false;
  return format;
}

// The dots in the date come from the pattern and those in the time from timeSeparator; the two are
// independent.
DateTimeFormat DotTime() {
  DateTimeFormat format;
  format.datePattern = "%d.%m.%Y";
  format.timeSeparator = ".";
  return format;
}

// dateSeparator shows in the date written without a pattern: "1-5-26" in place of "1/5/26".
DateTimeFormat DashFallback() {
  DateTimeFormat format;
  format.dateSeparator = "-";
  return format;
}

// With no designator the hour is still turned, 15 into 03, and no blank may be left at the end.
DateTimeFormat TwelveHourWithoutDesignators() {
  DateTimeFormat format;
  format.twelveHour = true;
  return format;
}

// The unnamed namespace keeps this type apart from the different FormatCase in integer_test.cpp,
// even when both are linked into one program.
struct FormatCase {
  const char* name;
  DateTimeFormat format;
  LocalDateTime when;
  std::string expected;
};

class FormatDateTimeWrites : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatDateTimeWrites, ExactText) {
  EXPECT_EQ(FormatDateTime(GetParam().format, GetParam().when), GetParam().expected);
}

// At exactly midnight the time is left out, in 12-hour formats too; a single second later the
// whole time appears. In 12-hour time, hour 0 is written 12 AM, 12 is 12 PM and 13 is 1 PM. In
// date patterns the E and O modifiers are skipped, so %EY acts as %Y. A field that is not filled
// in, such as %a, stays as written, and so does a lone percent sign at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatDateTimeWrites,
    testing::Values(
        FormatCase{"FallbackMidnightIsDateAlone", Fallback24(), {2026, 1, 5, 0, 0, 0}, "1/5/26"},
        FormatCase{"FallbackTwoDigitYearKeepsZero", Fallback24(), {2005, 12, 31, 0, 0, 0}, "12/31/05"},
        FormatCase{"FallbackYear2000", Fallback24(), {2000, 2, 29, 0, 0, 0}, "2/29/00"},
        FormatCase{"FallbackOwnSeparator", DashFallback(), {2026, 1, 5, 0, 0, 0}, "1-5-26"},
        FormatCase{"OneSecondPastMidnight", Fallback24(), {2026, 1, 5, 0, 0, 1}, "1/5/26 00:00:01"},
        FormatCase{"OneMinutePastMidnight", Fallback24(), {2026, 1, 5, 0, 1, 0}, "1/5/26 00:01:00"},
        FormatCase{"TwentyFourHourAfternoon", Fallback24(), {2026, 1, 5, 13, 5, 9}, "1/5/26 13:05:09"},
        FormatCase{"TwentyFourHourLastSecond", Fallback24(), {2026, 12, 31, 23, 59, 59}, "12/31/26 23:59:59"},
        FormatCase{"NoLeadingZeroHour", NoLeadingZero24(), {2026, 1, 5, 9, 5, 0}, "1/5/26 9:05:00"},
        FormatCase{"NoLeadingZeroTwoDigitHour", NoLeadingZero24(), {2026, 1, 5, 10, 0, 0}, "1/5/26 10:00:00"},
        FormatCase{"TwelveHourAfternoon", Us12(), {2026, 1, 5, 13, 5, 9}, "1/5/2026 1:05:09 PM"},
        FormatCase{"TwelveHourJustAfterMidnight", Us12(), {2026, 1, 5, 0, 30, 0}, "1/5/2026 12:30:00 AM"},
        FormatCase{"TwelveHourMidnightIsDateAlone", Us12(), {2026, 1, 5, 0, 0, 0}, "1/5/2026"},
        FormatCase{"TwelveHourLastMorningSecond", Us12(), {2026, 1, 5, 11, 59, 59}, "1/5/2026 11:59:59 AM"},
        FormatCase{"TwelveHourNoon", Us12(), {2026, 1, 5, 12, 0, 0}, "1/5/2026 12:00:00 PM"},
        FormatCase{"TwelveHourLastSecond", Us12(), {2026, 1, 5, 23, 59, 59}, "1/5/2026 11:59:59 PM"},
        FormatCase{"TwelveHourLeadingZero", Us12LeadingZero(), {2026, 1, 5, 9, 5, 0}, "1/5/2026 09:05:00 AM"},
        FormatCase{"DesignatorFirstMorning", JapaneseDesignatorFirst(), {2026, 1, 5, 9, 5, 0},
                   "2026/01/05 " + kAm + " 9:05:00"},
        FormatCase{"DesignatorFirstAfternoon", JapaneseDesignatorFirst(), {2026, 1, 5, 23, 59, 59},
                   "2026/01/05 " + kPm + " 11:59:59"},
        FormatCase{"TwelveHourWithoutDesignators", TwelveHourWithoutDesignators(), {2026, 1, 5, 15, 0, 0},
                   "1/5/26 03:00:00"},
        FormatCase{"OwnTimeSeparator", DotTime(), {2026, 1, 5, 13, 5, 9}, "05.01.2026 13.05.09"},
        FormatCase{"SlashPattern", WithPattern("%Y/%m/%d"), {2026, 1, 5, 0, 0, 0}, "2026/01/05"},
        FormatCase{"KanjiPattern", WithPattern("%Y" + kYear + "%m" + kMonth + "%d" + kDay),
                   {2026, 1, 5, 0, 0, 0}, "2026" + kYear + "01" + kMonth + "05" + kDay},
        FormatCase{"TwoDigitYearPattern", WithPattern("%d/%m/%y"), {2009, 3, 7, 0, 0, 0}, "07/03/09"},
        FormatCase{"UnpaddedPattern", WithPattern("%-m/%-d/%y"), {2026, 1, 5, 0, 0, 0}, "1/5/26"},
        FormatCase{"UnpaddedTwoDigits", WithPattern("%-m/%-d"), {2026, 11, 25, 0, 0, 0}, "11/25"},
        FormatCase{"BlankPaddedDay", WithPattern("%e.%m."), {2026, 1, 5, 0, 0, 0}, " 5.01."},
        FormatCase{"UnpaddedBlankPaddedDay", WithPattern("%-e"), {2026, 1, 5, 0, 0, 0}, "5"},
        FormatCase{"IsoShorthand", WithPattern("%F"), {2026, 1, 5, 0, 0, 0}, "2026-01-05"},
        FormatCase{"UsShorthand", WithPattern("%D"), {2026, 1, 5, 0, 0, 0}, "01/05/26"},
        FormatCase{"Century", WithPattern("%C"), {2026, 1, 5, 0, 0, 0}, "20"},
        FormatCase{"AlternativeModifiersIgnored", WithPattern("%EY/%Om"), {2026, 1, 5, 0, 0, 0}, "2026/01"},
        FormatCase{"PercentSign", WithPattern("%%%d"), {2026, 1, 5, 0, 0, 0}, "%05"},
        FormatCase{"LonePercentAtEnd", WithPattern("%d%"), {2026, 1, 5, 0, 0, 0}, "05%"},
        FormatCase{"NamedFieldShownAsWritten", WithPattern("%a %d"), {2026, 1, 5, 0, 0, 0}, "%a 05"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The two patterns are the input; the fields after them are the rules expected to be read from
// them.
struct PatternsCase {
  const char* name;
  std::string timeFormat;
  std::string timeFormatAmPm;
  bool twelveHour;
  bool hourLeadingZero;
  bool designatorFirst;
  std::string timeSeparator;
};

class DateTimeFormatFromPatternsReads : public testing::TestWithParam<PatternsCase> {};

TEST_P(DateTimeFormatFromPatternsReads, TimeRules) {
  const PatternsCase& row = GetParam();
  // The values go in by position: date pattern, time pattern, 12-hour time pattern, morning and
  // afternoon designators. The designators are given for 24-hour rows too.
  const DateTimeFormat format =
      DateTimeFormatFromPatterns({"%d.%m.%Y", row.timeFormat, row.timeFormatAmPm, kAm, kPm});
  EXPECT_EQ(format.twelveHour, row.twelveHour);
  EXPECT_EQ(format.hourLeadingZero, row.hourLeadingZero);
  EXPECT_EQ(format.designatorFirst, row.designatorFirst);
  EXPECT_EQ(format.timeSeparator, row.timeSeparator);
  // The date pattern and the designators must come through unchanged, whatever the time pattern
  // says.
  EXPECT_EQ(format.datePattern, "%d.%m.%Y");
  EXPECT_EQ(format.amDesignator, kAm);
  EXPECT_EQ(format.pmDesignator, kPm);
}

// The second pattern counts only when the first is %r: the first row has one and still gives 24
// hours. With %r and no second pattern the result is 12-hour, padded, with colons. %l and %k pad
// with a blank, which is read as no leading zero, and the 0 flag in %0k brings the zero back. A
// separator is taken from between hour and minute, but a unit such as 時 is not one, so the colon
// stays. Without an hour field the defaults hold.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeFormatFromPatternsReads,
    testing::Values(
        PatternsCase{"TwentyFourHour", "%H:%M:%S", "%I:%M:%S %p", false, true, false, ":"},
        PatternsCase{"TimeShorthand", "%T", "", false, true, false, ":"},
        PatternsCase{"TwelveHourThroughR", "%r", "%I:%M:%S %p", true, true, false, ":"},
        PatternsCase{"RWithoutAmPmPattern", "%r", "", true, true, false, ":"},
        PatternsCase{"RDesignatorFirst", "%r", "%p %I.%M.%S", true, true, true, "."},
        PatternsCase{"TwelveHourNoPadding", "%l:%M:%S %p", "", true, false, false, ":"},
        PatternsCase{"TwelveHourDashFlag", "%-I:%M:%S %p", "", true, false, false, ":"},
        PatternsCase{"TwelveHourLowerP", "%I:%M:%S %P", "", true, true, false, ":"},
        PatternsCase{"TwentyFourHourNoPadding", "%k:%M:%S", "", false, false, false, ":"},
        PatternsCase{"TwentyFourHourDashFlag", "%-H:%M:%S", "", false, false, false, ":"},
        PatternsCase{"TwentyFourHourBlankFlag", "%_H:%M:%S", "", false, false, false, ":"},
        PatternsCase{"ZeroFlagAddsPadding", "%0k:%M:%S", "", false, true, false, ":"},
        PatternsCase{"DesignatorBeforeHour", "%p %I:%M:%S", "", true, true, true, ":"},
        PatternsCase{"DesignatorInTwentyFourHourIgnored", "%p %H:%M:%S", "", false, true, false, ":"},
        PatternsCase{"DotSeparator", "%H.%M.%S", "", false, true, false, "."},
        PatternsCase{"HourAndMinuteOnly", "%H.%M", "", false, true, false, "."},
        PatternsCase{"UnitsKeepColon", "%H" + kHour + "%M" + kMinute + "%S" + kSecond, "", false, true,
                     false, ":"},
        PatternsCase{"JapaneseTwelveHour", "%r", "%p%I" + kHour + "%M" + kMinute + "%S" + kSecond, true,
                     true, true, ":"},
        PatternsCase{"NoTextBetweenKeepsColon", "%H%M%S", "", false, true, false, ":"},
        PatternsCase{"NoHourKeepsDefaults", "%M:%S", "", false, true, false, ":"},
        PatternsCase{"EmptyKeepsDefaults", "", "", false, true, false, ":"}),
    [](const testing::TestParamInfo<PatternsCase>& info) { return std::string(info.param.name); });

// Only the C locales are sure to exist on a test machine.
class DateTimeFormatForPlainLocale : public testing::TestWithParam<const char*> {};

// POSIX gives the C locale the date format %m/%d/%y, which would write "01/05/26". The pattern
// must come out empty instead, so that the unpadded "1/5/26" is used. A locale that does not exist
// has to behave the same way and not fail.
TEST_P(DateTimeFormatForPlainLocale, HasNoDatePatternAndTwentyFourHours) {
  const DateTimeFormat format = DateTimeFormatForLocale(GetParam());
  EXPECT_EQ(format.datePattern, "");
  EXPECT_FALSE(format.twelveHour);
  EXPECT_EQ(FormatDateTime(format, {2026, 1, 5, 0, 0, 0}), "1/5/26");
  EXPECT_EQ(FormatDateTime(format, {2026, 1, 5, 9, 5, 7}), "1/5/26 09:05:07");
}

INSTANTIATE_TEST_SUITE_P(Names, DateTimeFormatForPlainLocale,
                         testing::Values("C", "POSIX", "C.UTF-8", "no_SUCH.locale"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows only letters, digits and underscores in test names,
                           // so "C.UTF-8" becomes "C_UTF_8". The rows must stay distinct after
                           // this change.
                           std::string name = info.param;
                           for (char& c : name) {
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The designators are filled in even though this locale's time is 24-hour and does not show them.
TEST(DateTimeFormatForLocale, CLocaleGivesItsDesignators) {
  const DateTimeFormat format = DateTimeFormatForLocale("C");
  EXPECT_EQ(format.amDesignator, "AM");
  EXPECT_EQ(format.pmDesignator, "PM");
  EXPECT_EQ(format.timeSeparator, ":");
  EXPECT_TRUE(format.hourLeadingZero);
}

// Splits a moment in the process's time zone, without the shared buffer of localtime. The tm
// structure counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
LocalDateTime Local(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

TEST(CurrentDateTimeText, IsThisMomentInTheProcessLocale) {
  // LC_ALL outranks LANG and the single LC_ variables, so the result does not depend on the
  // tester's own settings. The variable stays set for tests that run later in the same process.
  ASSERT_EQ(setenv("LC_ALL", "C.UTF-8", 1), 0);
  const DateTimeFormat format = DateTimeFormatFromLocale();
  EXPECT_EQ(format.datePattern, "");

  // The clock is read on both sides of the call, as the moment the call itself used cannot be seen
  // from here.
  const std::time_t before = std::time(nullptr);
  const std::string text = CurrentDateTimeText();
  const std::time_t after = std::time(nullptr);
  // The second may turn over during the call.
  const std::string atBefore = FormatDateTime(format, Local(before));
  // Uses the format read above, so both sides follow the same rules and only the moment can
  // differ.
  const std::string atAfter = FormatDateTime(format, Local(after));
  EXPECT_TRUE(text == atBefore || text == atAfter) << text << " vs " << atBefore << " / " << atAfter;
}

// The message is added as it is, without trimming: a message of one blank after the joining blank
// leaves two at the end. The first part may be a date alone, as FormatDateTime gives at midnight.
TEST(DebugLine, IsTheDateTimeTextABlankAndTheMessage) {
  EXPECT_EQ(DebugLine("2026/12/15 9:05:00", "Logging In Taro"), "2026/12/15 9:05:00 Logging In Taro");
  EXPECT_EQ(DebugLine("2026/12/15", " "), "2026/12/15  ");
}

}  // namespace
}  // namespace yoriba
