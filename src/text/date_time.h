#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// How the user's regional settings write a date and a time.
struct DateTimeFormat {
  // strftime-style short date pattern (in Shift-JIS); empty when the locale
  // gives none, and the date is then month/day/two-digit year without
  // leading zeros.
  std::string datePattern;
  std::string dateSeparator = "/";  // of that fallback; a pattern has its own
  std::string timeSeparator = ":";
  bool hourLeadingZero = true;
  bool twelveHour = false;
  bool designatorFirst = false;  // "AM 9:05:00" rather than "9:05:00 AM"
  std::string amDesignator;      // Shift-JIS
  std::string pmDesignator;
};

struct LocalDateTime {
  int year = 0;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

// The LC_TIME items the format is read from, in Shift-JIS: the strftime
// patterns D_FMT, T_FMT and T_FMT_AMPM and the strings AM_STR and PM_STR.
struct LocaleTimePatterns {
  std::string dateFormat;
  std::string timeFormat;
  std::string timeFormatAmPm;
  std::string am;
  std::string pm;
};

// The format those items describe. The time is read from the first hour,
// minute, second and designator fields of timeFormat (of timeFormatAmPm when
// timeFormat is "%r"); the time separator is the text between hour and
// minute, or ":" when there is none or the text between minute and second
// differs (as in "%H時%M分%S秒").
DateTimeFormat DateTimeFormatFromPatterns(const LocaleTimePatterns& patterns);

// The format of the named locale's LC_TIME; "" names the process's settings
// (LC_ALL, LC_TIME, LANG). The C and POSIX locales (C.UTF-8 too) have no
// regional settings and so no date pattern; a locale that does not exist,
// or whose codeset iconv cannot convert, reads as C.
DateTimeFormat DateTimeFormatForLocale(const char* localeName);

// The format of the process's LC_TIME (LANG) settings.
DateTimeFormat DateTimeFormatFromLocale();

// The date, and unless the time is exactly 00:00:00, one blank and the time.
std::string FormatDateTime(const DateTimeFormat& format, const LocalDateTime& when);

// The date-time text of this moment, in the format read from the locale the
// first time this is called.
std::string CurrentDateTimeText();

// A debug line, as the host writes them: the date-time text, one blank and
// the message.
std::string DebugLine(std::string_view dateTimeText, std::string_view message);

}  // namespace yoriba
