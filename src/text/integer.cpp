#include "text/integer.h"

#include "text/convert_error.h"

namespace yoriba {

namespace {

[[noreturn]] void ThrowNotAnInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the hexadecimal prefix at the front of rest, 0 when there is none.
// "0x" wins over the decimal reading of its leading "0".
size_t HexPrefixLength(std::string_view rest) {
  if (rest.empty()) return 0;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') return 1;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return 2;
  return 0;
}

}  // namespace

int32_t StrToInt(std::string_view text) {
  // A zero byte ends the text, as it would for a C string.
  const std::string_view given = text.substr(0, text.find('\0'));
  std::string_view rest = given;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);

  if (const size_t prefix = HexPrefixLength(rest); prefix != 0) {
    rest.remove_prefix(prefix);
    if (rest.empty()) ThrowNotAnInteger(given);
    uint32_t value = 0;
    for (const char c : rest) {
      const int digit = HexDigitValue(c);
      // Past 0x0FFFFFFF one more digit would overflow 32 bits.
      if (digit < 0 || value > 0x0FFFFFFFu) ThrowNotAnInteger(given);
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
  }

  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) ThrowNotAnInteger(given);
  // Accumulated as a magnitude so the negative limit, one beyond the
  // positive one, is reachable.
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t magnitude = 0;
  for (const char c : rest) {
    if (!IsDecimalDigit(c)) ThrowNotAnInteger(given);
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) ThrowNotAnInteger(given);
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToStr(int32_t value) { return std::to_string(value); }

}  // namespace yoriba
