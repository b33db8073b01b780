// The Shift-JIS table the web page is held to: every code the page may
// send, what the desktop program's converter reads it as, and the code that
// converter writes for that character. The page's tests compare Chromium's
// decoder and the page's own encoding table with this file.
//
// After a deliberate change, write the file anew with
//   YORIBA_WRITE_CP932_TABLE=1 build/tests/text/text_tests --gtest_filter='Cp932Table*'

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "text/character_reference.h"
#include "text/cp932.h"

namespace yoriba {
namespace {

bool IsLeadByte(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool IsTrailByte(int byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

// The one code point of a UTF-8 text, or -1 when it holds more or fewer.
long OnlyCodePoint(const std::string& utf8) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.empty()) return -1;
  size_t length = byte(0) < 0x80 ? 1 : byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : 4;
  if (utf8.size() != length) return -1;
  long c = length == 1 ? byte(0) : byte(0) & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04lX", value);
  return text;
}

// "CODE CHARACTER SENT": the code, the code point it reads as ("-" when the
// converter refuses it), and the code written for that code point when it
// has an exact Shift-JIS form ("-" otherwise).
std::string TableLine(const std::string& bytes) {
  unsigned long code = 0;
  for (const char byte : bytes) code = code << 8 | static_cast<unsigned char>(byte);
  const std::string utf8 = Cp932ToUtf8(bytes);
  const long c = utf8 == "?" ? -1 : OnlyCodePoint(utf8);
  std::string line = Hex(code) + " " + (c < 0 ? "-" : Hex(static_cast<unsigned long>(c))) + " ";
  if (c >= 0x80 && HasExactCp932Form(static_cast<char32_t>(c))) {
    unsigned long sent = 0;
    for (const char byte : Utf8ToCp932(utf8)) sent = sent << 8 | static_cast<unsigned char>(byte);
    line += Hex(sent);
  } else {
    line += "-";
  }
  return line + "\n";
}

std::string Table() {
  std::string table;
  for (int byte = 0xA1; byte <= 0xDF; ++byte) table += TableLine(std::string(1, static_cast<char>(byte)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(lead)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (IsTrailByte(trail)) table += TableLine({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return table;
}

TEST(Cp932TableTest, TheCommittedTableIsTheConverters) {
  const std::string table = Table();
  if (std::getenv("YORIBA_WRITE_CP932_TABLE") != nullptr) {
    std::ofstream(YORIBA_CP932_TABLE, std::ios::binary) << table;
  }
  std::ifstream file(YORIBA_CP932_TABLE, std::ios::binary);
  ASSERT_TRUE(file) << YORIBA_CP932_TABLE;
  std::ostringstream committed;
  committed << file.rdbuf();
  EXPECT_TRUE(committed.str() == table) << "the converter's table differs from " << YORIBA_CP932_TABLE;
}

}  // namespace
}  // namespace yoriba
