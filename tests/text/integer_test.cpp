/*
 * Pins the strict reading of 32-bit integers from text and the writing of them back. StrToInt
 * takes decimal numbers with an optional sign, or hexadecimal ones after a prefix, and throws
 * EConvertError for anything else, quoting the text in the message. Separate tables hold accepted
 * texts, refused texts and exact messages; IntToStr has its own table, and a last test joins the
 * two functions.
 */
#include "text/integer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text/convert_error.h"

namespace yoriba {
namespace {

struct AcceptCase {
  const char* name;
  std::string text;
  int32_t expected;
};

class StrToIntAccepts : public testing::TestWithParam<AcceptCase> {};

TEST_P(StrToIntAccepts, GivesValue) {
  EXPECT_EQ(StrToInt(GetParam().text), GetParam().expected);
}

// Decimal text must fit the signed range, while hexadecimal fills the 32 bits directly: $FFFFFFFF
// is -1 and $80000000 is INT32_MIN. Leading zeros do not count toward the eight hexadecimal
// digits, so $00000000FFFFFFFE is -2. Text ends at the first zero byte; the explicit lengths keep
// that byte and what follows in the string.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntAccepts,
    testing::Values(
        AcceptCase{"Zero", "0", 0},
        AcceptCase{"DoubleZero", "00", 0},
        AcceptCase{"Plain", "123", 123},
        AcceptCase{"LeadingZeros", "007", 7},
        AcceptCase{"PlusSign", "+42", 42},
        AcceptCase{"MinusSign", "-42", -42},
        AcceptCase{"MinusZero", "-0", 0},
        AcceptCase{"LeadingBlanks", "   17", 17},
        AcceptCase{"BlankBeforeSign", " -5", -5},
        AcceptCase{"Int32Max", "2147483647", INT32_MAX},
        AcceptCase{"Int32Min", "-2147483648", INT32_MIN},
        AcceptCase{"ManyLeadingZerosDecimal", "000000000000002147483647", INT32_MAX},
        AcceptCase{"DollarHex", "$1F", 31},
        AcceptCase{"LowerXHex", "x1F", 31},
        AcceptCase{"UpperXHex", "X1f", 31},
        AcceptCase{"ZeroLowerXHex", "0x1F", 31},
        AcceptCase{"ZeroUpperXMixedCase", "0X1f", 31},
        AcceptCase{"HexAllDigits", "$0123abcd", 0x0123ABCD},
        AcceptCase{"HexBlankBeforePrefix", "  $10", 16},
        AcceptCase{"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
        AcceptCase{"HexTopBitIsInt32Min", "$80000000", INT32_MIN},
        AcceptCase{"HexInt32Max", "0x7FFFFFFF", INT32_MAX},
        AcceptCase{"HexLeadingZerosDoNotCount", "$000000001", 1},
        AcceptCase{"HexLeadingZerosThenEightDigits", "$00000000FFFFFFFE", -2},
        AcceptCase{"ZeroByteEndsText", std::string("12\0abc", 6), 12},
        AcceptCase{"ZeroByteEndsHex", std::string("$ff\0zz", 6), 255}),
    [](const testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

struct RejectCase {
  const char* name;
  std::string text;
};

class StrToIntRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(StrToIntRejects, ThrowsConvertError) {
  EXPECT_THROW(StrToInt(GetParam().text), EConvertError);
}

// Blanks are allowed only in front, and a tab is not a blank. A sign and a hexadecimal prefix
// exclude each other. $100000000 needs 33 bits and is refused, not cut down to 0. The literal "\0"
// "5" is split because "\05" would be one octal escape; its text ends at once and so counts as
// empty.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntRejects,
    testing::Values(
        RejectCase{"Empty", ""},
        RejectCase{"BlanksOnly", "   "},
        RejectCase{"ZeroByteOnly", std::string("\0" "5", 2)},
        RejectCase{"MinusOnly", "-"},
        RejectCase{"PlusOnly", "+"},
        RejectCase{"DollarOnly", "$"},
        RejectCase{"ZeroXOnly", "0x"},
        RejectCase{"XOnly", "X"},
        RejectCase{"TwoSigns", "+-1"},
        RejectCase{"BlankAfterSign", "- 5"},
        RejectCase{"SignBeforeHexPrefix", "-$5"},
        RejectCase{"PlusBeforeHexPrefix", "+0x5"},
        RejectCase{"TrailingBlank", "5 "},
        RejectCase{"TrailingTab", "5\t"},
        RejectCase{"LeadingTab", "\t5"},
        RejectCase{"TrailingLetter", "23a"},
        RejectCase{"DecimalPoint", "1.5"},
        RejectCase{"Int32MaxPlusOne", "2147483648"},
        RejectCase{"Int32MinMinusOne", "-2147483649"},
        RejectCase{"FarTooLarge", "99999999999999999999"},
        RejectCase{"HexNineDigits", "$100000000"},
        RejectCase{"HexNineFs", "$FFFFFFFFF"},
        RejectCase{"HexBadDigit", "$1G"},
        RejectCase{"HexTrailingBlank", "$1F "},
        RejectCase{"BlankAfterHexPrefix", "$ 1"},
        RejectCase{"DoubleHexPrefix", "0x$1"},
        RejectCase{"FullWidthDigit", "\x82\x50"}),  // "１"
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

struct MessageCase {
  const char* name;
  std::string text;
  std::string message;
};

class StrToIntMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(StrToIntMessage, QuotesTheWholeGivenText) {
  // EXPECT_THROW would check the type but not the message, so the error is caught by hand.
  try {
    StrToInt(GetParam().text);
    // Without this line a call that throws nothing would pass the test.
    FAIL() << "no error thrown";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// The quoted text keeps its blanks, which the parser skips in front, but it stops at a zero byte
// just as parsing does: "ab\0cd" is quoted as 'ab'. A number out of range gets the same message as
// a malformed one.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntMessage,
    testing::Values(
        MessageCase{"Empty", "", "'' is not a valid integer value"},
        MessageCase{"TrailingLetter", "23a", "'23a' is not a valid integer value"},
        MessageCase{"KeepsLeadingAndTrailingBlanks", "  7 ", "'  7 ' is not a valid integer value"},
        MessageCase{"OutOfRange", "2147483648", "'2147483648' is not a valid integer value"},
        MessageCase{"HexPrefixOnly", "0x", "'0x' is not a valid integer value"},
        MessageCase{"StopsAtZeroByte", std::string("ab\0cd", 5), "'ab' is not a valid integer value"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

struct FormatCase {
  const char* name;
  int32_t value;
  const char* expected;
};

class IntToStrFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(IntToStrFormats, GivesDecimalText) {
  EXPECT_EQ(IntToStr(GetParam().value), GetParam().expected);
}

// INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates first and then
// writes digits would overflow on the last row.
INSTANTIATE_TEST_SUITE_P(
    Table, IntToStrFormats,
    testing::Values(
        FormatCase{"Zero", 0, "0"},
        FormatCase{"One", 1, "1"},
        FormatCase{"MinusOne", -1, "-1"},
        FormatCase{"Positive", 8080, "8080"},
        FormatCase{"Negative", -305, "-305"},
        FormatCase{"Int32Max", INT32_MAX, "2147483647"},
        FormatCase{"Int32Min", INT32_MIN, "-2147483648"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(IntToStrRoundTrip, ParsesBackToTheSameValue) {
  // Holds both ends of the range and the values around zero, where sign handling changes.
  for (const int32_t value : {INT32_MIN, INT32_MIN + 1, -1000000, -1, 0, 1, 65535, INT32_MAX}) {
    EXPECT_EQ(StrToInt(IntToStr(value)), value) << value;
  }
}

}  // namespace
}  // namespace yoriba
