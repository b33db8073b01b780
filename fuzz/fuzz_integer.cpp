// StrToInt against a model of the integer grammar, and IntToStr's round trip.
//
// The model counts significant digits instead of watching the value grow:
// decimal values must fit the signed 32-bit range, hexadecimal ones at most
// eight significant digits (leading zeros free).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "text/convert_error.h"
#include "text/integer.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

FUZZ_MODEL std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

template <typename Predicate>
FUZZ_MODEL bool AllOf(std::string_view digits, Predicate predicate) {
  if (digits.empty()) return false;
  for (const char c : digits)
    if (!predicate(c)) return false;
  return true;
}

FUZZ_MODEL std::optional<int32_t> ModelParse(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);

  size_t prefix = 0;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    prefix = 2;
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    prefix = 1;
  }
  if (prefix != 0) {
    const std::string_view digits = text.substr(prefix);
    if (!AllOf(digits, IsHexDigit)) return std::nullopt;
    const std::string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8) return std::nullopt;
    return static_cast<int32_t>(std::stoul(std::string(significant), nullptr, 16));
  }

  bool negative = false;
  if (text.starts_with('-') || text.starts_with('+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!AllOf(text, IsDigit)) return std::nullopt;
  const std::string_view significant = WithoutLeadingZeros(text);
  if (significant.size() > 10) return std::nullopt;
  const int64_t magnitude = std::stoll(std::string(significant));
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::optional<int32_t> parsed;
  std::string failure;
  try {
    parsed = yoriba::StrToInt(text);
  } catch (const yoriba::EConvertError& error) {
    failure = error.what();
  }
  const std::optional<int32_t> expected = ModelParse(text);
  FUZZ_CHECK(parsed == expected);
  if (!expected) {
    // The message quotes the text as given, up to a zero byte.
    const std::string given(text.substr(0, text.find('\0')));
    FUZZ_CHECK(failure == "'" + given + "' is not a valid integer value");
  }

  if (size >= 4) {
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    const std::string formatted = yoriba::IntToStr(value);
    FUZZ_CHECK(yoriba::StrToInt(formatted) == value);
    // Digits only, after at most a "-" for negative values; no leading zero.
    const std::string_view digits = std::string_view(formatted).substr(value < 0 ? 1 : 0);
    FUZZ_CHECK(formatted.starts_with('-') == (value < 0));
    FUZZ_CHECK(AllOf(digits, IsDigit));
    FUZZ_CHECK(digits == "0" || digits.front() != '0');
  }
  return 0;
}
