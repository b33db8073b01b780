#include "codec/base64.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "codec/base64_blocks.h"
#include "text/convert_error.h"

namespace yoriba {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Every byte that is not an alphabet character ("=" included) carries this
// bit in all four decoding tables, so one test over a whole group tells
// whether it needs the careful path.
constexpr uint32_t kNotAlphabet = 0x01000000;

// kDecode[i][c]: the 6-bit value of character c, shifted to its place as
// character i of a group within the group's 24 bits.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeDecodeTables() {
  std::array<std::array<uint32_t, 256>, 4> tables{};
  for (auto& table : tables) table.fill(kNotAlphabet);
  for (uint32_t value = 0; value < 64; ++value) {
    const auto c = static_cast<unsigned char>(kAlphabet[value]);
    for (int i = 0; i < 4; ++i) tables[i][c] = value << (18 - 6 * i);
  }
  return tables;
}

constexpr auto kDecode = MakeDecodeTables();

// Encodes 1 to 3 bytes as one group of four characters, padded with "=".
void EncodeGroup(const unsigned char* in, size_t count, char* out) {
  uint32_t bits = uint32_t{in[0]} << 16;
  if (count > 1) bits |= uint32_t{in[1]} << 8;
  if (count > 2) bits |= in[2];
  out[0] = kAlphabet[bits >> 18];
  out[1] = kAlphabet[(bits >> 12) & 0x3F];
  out[2] = count > 1 ? kAlphabet[(bits >> 6) & 0x3F] : kPad;
  out[3] = count > 2 ? kAlphabet[bits & 0x3F] : kPad;
}

[[noreturn]] void ThrowUnexpectedSize() { throw EConvertError("unexpected size"); }

[[noreturn]] void ThrowUnexpectedCode(unsigned char c) {
  char message[32];
  std::snprintf(message, sizeof message, "unexpected code($%2.2X)", static_cast<unsigned>(c));
  throw EConvertError(message);
}

// Decodes one whole group of four characters into out and returns how many
// bytes it yields (0 to 3). Characters are checked in order; "=" ends the
// group and what follows it in the group is never looked at.
size_t DecodeGroup(const unsigned char* group, char* out) {
  uint32_t bits = 0;
  size_t characters = 0;
  for (; characters < 4; ++characters) {
    const unsigned char c = group[characters];
    if (c == kPad) {
      if (characters == 0) throw EConvertError("unexpected \"=\"");
      break;
    }
    const uint32_t value = kDecode[characters][c];
    if (value & kNotAlphabet) ThrowUnexpectedCode(c);
    bits |= value;
  }
  // "=" never stands first here, so at least one character was read: two
  // characters give one byte, three give two, four give three.
  const size_t yielded = characters - 1;
  for (size_t i = 0; i < yielded; ++i) out[i] = static_cast<char>(bits >> (16 - 8 * i));
  return yielded;
}

}  // namespace

std::string EncodeString(std::string_view data) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  std::string text((size + 2) / 3 * 4, '\0');
  size_t i = base64_blocks::Encode(in, size, text.data());
  char* out = text.data() + i / 3 * 4;
  for (; i + 3 <= size; i += 3, out += 4) {
    const uint32_t bits = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    out[0] = kAlphabet[bits >> 18];
    out[1] = kAlphabet[(bits >> 12) & 0x3F];
    out[2] = kAlphabet[(bits >> 6) & 0x3F];
    out[3] = kAlphabet[bits & 0x3F];
  }
  if (i < size) EncodeGroup(in + i, size - i, out);
  return text;
}

std::string DecodeString(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  std::string data(size / 4 * 3, '\0');
  char* out = data.data();
  size_t i = 0;
  while (i + 4 <= size) {
    const size_t blocks = base64_blocks::Decode(in + i, size - i, out);
    i += blocks;
    out += blocks / 4 * 3;
    if (i + 4 > size) break;
    const uint32_t bits = kDecode[0][in[i]] | kDecode[1][in[i + 1]] | kDecode[2][in[i + 2]] |
                          kDecode[3][in[i + 3]];
    if (bits & kNotAlphabet) {
      out += DecodeGroup(in + i, out);
    } else {
      out[0] = static_cast<char>(bits >> 16);
      out[1] = static_cast<char>(bits >> 8);
      out[2] = static_cast<char>(bits);
      out += 3;
    }
    i += 4;
  }
  if (i < size) ThrowUnexpectedSize();
  data.resize(static_cast<size_t>(out - data.data()));
  return data;
}

void EncodeStream(ByteSource& source, ByteSink& destination) {
  unsigned char group[3];
  char characters[4];
  for (;;) {
    const size_t count = source.Read(reinterpret_cast<char*>(group), sizeof group);
    if (count == 0) return;
    EncodeGroup(group, count, characters);
    destination.Write(characters, sizeof characters);
    if (count < sizeof group) return;
  }
}

void DecodeStream(ByteSource& source, ByteSink& destination) {
  unsigned char group[4];
  char bytes[3];
  for (;;) {
    const size_t count = source.Read(reinterpret_cast<char*>(group), sizeof group);
    if (count == 0) return;
    if (count < sizeof group) ThrowUnexpectedSize();
    const size_t yielded = DecodeGroup(group, bytes);
    if (yielded > 0) destination.Write(bytes, yielded);
  }
}

}  // namespace yoriba
