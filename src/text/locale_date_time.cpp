/*
 * Derives a date and time format from a locale's LC_TIME strings. The locale is opened, its items
 * are converted to Shift-JIS, and the time pattern is split into pieces whose order and padding
 * set the fields of the format. A locale that cannot be opened or converted gives the default
 * format, while a time pattern that cannot be followed leaves the remaining fields at their
 * defaults.
 */
#include "text/date_time.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "text/cp932.h"
#include "text/strftime_pattern.h"

namespace yoriba {

namespace {

bool IsHourField(char c) { return c == 'H' || c == 'I' || c == 'k' || c == 'l'; }

// Gives the index of the first match, so that callers can compare positions; literal pieces carry
// conversion 0 and are passed over.
std::optional<size_t> FindField(const std::vector<PatternPiece>& pieces, bool (*matches)(char)) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].conversion != 0 && matches(pieces[i].conversion)) return i;
  }
  return std::nullopt;
}

// The literal text between two fields, or nullopt when more than one piece
// (another field) lies between them.
std::optional<std::string> TextBetween(const std::vector<PatternPiece>& pieces, size_t from,
                                       size_t to) {
  // Adjacent fields give an empty text, which is distinct from nullopt. With H, ":" and M at 0, 1
  // and 2, the range 0 to 2 gives ":".
  if (to == from + 1) return std::string{};
  if (to == from + 2 && pieces[from + 1].conversion == 0) return pieces[from + 1].literal;
  return std::nullopt;
}

// A locale without regional settings: its LC_TIME is the C locale's.
bool IsPlainCLocale(std::string_view name) {
  return name == "C" || name == "POSIX" || name.starts_with("C.");
}

}  // namespace

DateTimeFormat DateTimeFormatFromPatterns(const LocaleTimePatterns& patterns) {
  DateTimeFormat format;
  format.datePattern = patterns.dateFormat;
  format.amDesignator = patterns.am;
  format.pmDesignator = patterns.pm;

  std::vector<PatternPiece> time = SplitStrftimePattern(patterns.timeFormat);
  // "%r" stands for the locale's whole 12-hour time, so it has to be expanded before any field can
  // be found.
  if (time.size() == 1 && time[0].conversion == 'r') {
    time = SplitStrftimePattern(patterns.timeFormatAmPm.empty() ? std::string_view("%I:%M:%S %p")
                                                                : patterns.timeFormatAmPm);
  }
  const std::optional<size_t> hour = FindField(time, IsHourField);
  // The date pattern and designators are already set here and are kept even without an hour.
  if (!hour) return format;
  const PatternPiece& hourField = time[*hour];
  format.twelveHour = hourField.conversion == 'I' || hourField.conversion == 'l';
  format.hourLeadingZero = hourField.padFlag == '0' ||
                           (hourField.padFlag == 0 && (hourField.conversion == 'H' ||
                                                       hourField.conversion == 'I'));
  const std::optional<size_t> designator =
      FindField(time, [](char c) { return c == 'p' || c == 'P'; });
  format.designatorFirst = format.twelveHour && designator && *designator < *hour;

  const std::optional<size_t> minute = FindField(time, [](char c) { return c == 'M'; });
  if (!minute || *minute < *hour) return format;
  const std::optional<std::string> hourToMinute = TextBetween(time, *hour, *minute);
  // An empty separator would run hour and minute together, so ":" stays.
  if (!hourToMinute || hourToMinute->empty()) return format;
  // One separator stands between all three parts, so a pattern that writes
  // different text after the minutes (units such as "時" and "分") keeps ":".
  const std::optional<size_t> second = FindField(time, [](char c) { return c == 'S'; });
  // A nullopt also compares unequal here, so a further field between minutes and seconds keeps ":"
  // too.
  if (second && *second > *minute && TextBetween(time, *minute, *second) != hourToMinute) {
    return format;
  }
  format.timeSeparator = *hourToMinute;
  return format;
}

DateTimeFormat DateTimeFormatForLocale(const char* localeName) {
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> locale(
      newlocale(LC_TIME_MASK, localeName, static_cast<locale_t>(0)), &freelocale);
  if (!locale) return DateTimeFormat{};

  // Only LC_TIME is loaded into this locale, so the plain CODESET item would describe the C
  // locale's character type instead.
  const char* codeset = nl_langinfo_l(_NL_TIME_CODESET, locale.get());
  const bool utf8 = std::strcmp(codeset, "UTF-8") == 0;
  const auto item = [&](nl_item which) {
    const char* text = nl_langinfo_l(which, locale.get());
    // The UTF-8 path writes one "?" per refused character, the other one per refused byte.
    return utf8 ? Utf8ToCp932(text) : CodesetToCp932(text, codeset);
  };
  LocaleTimePatterns patterns;
  try {
    if (!IsPlainCLocale(nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale.get()))) {
      // Skipped for the C locale, where the empty pattern selects the fallback date form.
      patterns.dateFormat = item(D_FMT);
    }
    patterns.timeFormat = item(T_FMT);
    patterns.timeFormatAmPm = item(T_FMT_AMPM);
    patterns.am = item(AM_STR);
    patterns.pm = item(PM_STR);
  } catch (const std::runtime_error&) {
    // No converter from the locale's codeset: its texts cannot be shown.
    return DateTimeFormat{};
  }
  return DateTimeFormatFromPatterns(patterns);
}

DateTimeFormat DateTimeFormatFromLocale() { return DateTimeFormatForLocale(""); }

}  // namespace yoriba
