#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yoriba {

// Reads a signed 32-bit integer. Accepted: leading blanks (0x20 only), then
// either an optional sign and decimal digits within the signed 32-bit range,
// or one of the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits
// read as up to 32 bits of two's complement ("$FFFFFFFF" is -1). Nothing may
// follow the digits; a zero byte ends the text.
// Throws EConvertError("'<text>' is not a valid integer value") otherwise.
int32_t StrToInt(std::string_view text);

// Decimal digits, "-" before negative values, no leading zeros, no "+".
std::string IntToStr(int32_t value);

}  // namespace yoriba
