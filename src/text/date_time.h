#pragma once

#include <string>

namespace yoriba {

// How the user's regional settings write a date and a time.
struct DateTimeFormat {
  // strftime-style short date pattern (in Shift-JIS); empty when the locale
  // gives none, and the date is then month/day/two-digit year without
  // leading zeros.
  std::string datePattern;
  std::string dateSeparator = "/";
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

// The format of the process's LC_TIME (LANG) settings.
DateTimeFormat DateTimeFormatFromLocale();

// The date, and unless the time is exactly 00:00:00, one blank and the time.
std::string FormatDateTime(const DateTimeFormat& format, const LocalDateTime& when);

// The date-time text of this moment, in the format read from the locale the
// first time this is called.
std::string CurrentDateTimeText();

}  // namespace yoriba
