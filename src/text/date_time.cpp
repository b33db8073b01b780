#include "text/date_time.h"

#include <ctime>

#include "text/integer.h"
#include "text/strftime_pattern.h"

namespace yoriba {

namespace {

// value as at least two digits, padded by padFlag the way strftime pads a
// two-digit field whose default padding is defaultPad ('0' or '_').
std::string TwoDigitField(int value, char padFlag, char defaultPad) {
  const std::string digits = IntToStr(value);
  const char pad = padFlag != 0 ? padFlag : defaultPad;
  if (digits.size() >= 2 || pad == '-') return digits;
  return (pad == '_' ? " " : "0") + digits;
}

int TwoDigitYear(int year) { return (year % 100 + 100) % 100; }

std::string DateField(const PatternPiece& piece, const LocalDateTime& when) {
  switch (piece.conversion) {
    case 'Y': return IntToStr(when.year);
    case 'C': return TwoDigitField(when.year / 100, piece.padFlag, '0');
    case 'y': return TwoDigitField(TwoDigitYear(when.year), piece.padFlag, '0');
    case 'm': return TwoDigitField(when.month, piece.padFlag, '0');
    case 'd': return TwoDigitField(when.day, piece.padFlag, '0');
    case 'e': return TwoDigitField(when.day, piece.padFlag, '_');
    case 'n': return "\n";
    case 't': return "\t";
    // Names of months and days would need the locale's own words; a short
    // date pattern has none, so anything else is shown as written.
    default: return std::string{'%', piece.conversion};
  }
}

std::string FormatDate(const DateTimeFormat& format, const LocalDateTime& when) {
  if (format.datePattern.empty()) {
    return IntToStr(when.month) + format.dateSeparator + IntToStr(when.day) +
           format.dateSeparator + TwoDigitField(TwoDigitYear(when.year), '0', '0');
  }
  std::string date;
  for (const PatternPiece& piece : SplitStrftimePattern(format.datePattern)) {
    date += piece.conversion == 0 ? piece.literal : DateField(piece, when);
  }
  return date;
}

std::string FormatTime(const DateTimeFormat& format, const LocalDateTime& when) {
  int hour = when.hour;
  if (format.twelveHour) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  std::string time = TwoDigitField(hour, format.hourLeadingZero ? '0' : '-', '0') +
                     format.timeSeparator + TwoDigitField(when.minute, '0', '0') +
                     format.timeSeparator + TwoDigitField(when.second, '0', '0');
  if (!format.twelveHour) return time;
  const std::string& designator = when.hour < 12 ? format.amDesignator : format.pmDesignator;
  // The blank belongs to the designator: a locale without one gets none.
  if (designator.empty()) return time;
  return format.designatorFirst ? designator + " " + time : time + " " + designator;
}

}  // namespace

std::string FormatDateTime(const DateTimeFormat& format, const LocalDateTime& when) {
  std::string text = FormatDate(format, when);
  if (when.hour == 0 && when.minute == 0 && when.second == 0) return text;
  return text + " " + FormatTime(format, when);
}

std::string CurrentDateTimeText() {
  // Read once: the settings of the moment the program first needs them.
  static const DateTimeFormat format = DateTimeFormatFromLocale();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatDateTime(format, LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec});
}

std::string DebugLine(std::string_view dateTimeText, std::string_view message) {
  std::string line;
  line.reserve(dateTimeText.size() + 1 + message.size());
  line.append(dateTimeText).append(1, ' ').append(message);
  return line;
}

}  // namespace yoriba
