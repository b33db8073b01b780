#include "codec/base64_blocks.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define YORIBA_BASE64_SSSE3 1
#endif

namespace yoriba::base64_blocks {

#ifdef YORIBA_BASE64_SSSE3

// The vector method follows Wojciech Mula and Daniel Lemire, "Faster Base64
// Encoding and Decoding Using AVX2 Instructions" (2018), in its 128-bit form.

namespace {

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

__attribute__((target("ssse3"))) size_t EncodeSsse3(const unsigned char* data, size_t size,
                                                     char* out) {
  // Each 32-bit lane receives the bytes b1 b0 b2 b1 of one 3-byte group, from
  // which two multiplications pull the four 6-bit values into its four bytes.
  const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  // Offsets from a 6-bit value to its character, chosen by the value's range.
  const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  size_t done = 0;
  // The 16-byte load reads 4 bytes past the 12 it encodes.
  for (; done + 16 <= size; done += 12, out += 16) {
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done));
    in = _mm_shuffle_epi8(in, spread);
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)),
                                         _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)),
                                        _mm_set1_epi32(0x01000010));
    const __m128i values = _mm_or_si128(high, low);
    // 0..25 -> 13, 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12.
    __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
    const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
    range = _mm_or_si128(range, _mm_and_si128(upper, _mm_set1_epi8(13)));
    const __m128i characters = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters);
  }
  return done;
}

__attribute__((target("ssse3"))) size_t DecodeSsse3(const unsigned char* text, size_t size,
                                                     char* out) {
  // A byte is an alphabet character when the bit for its high nibble is set
  // in the mask for its low nibble.
  const __m128i lowNibbleMasks =
      _mm_setr_epi8(static_cast<char>(0xA8), static_cast<char>(0xF8), static_cast<char>(0xF8),
                    static_cast<char>(0xF8), static_cast<char>(0xF8), static_cast<char>(0xF8),
                    static_cast<char>(0xF8), static_cast<char>(0xF8), static_cast<char>(0xF8),
                    static_cast<char>(0xF8), static_cast<char>(0xF0), 0x54, 0x50, 0x50, 0x50,
                    0x54);
  const __m128i highNibbleBits = _mm_setr_epi8(0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40,
                                               static_cast<char>(0x80), 0, 0, 0, 0, 0, 0, 0, 0);
  // Offsets from a character to its 6-bit value by high nibble; "/" shares
  // its nibble with "+" and takes slot 1 instead.
  const __m128i offsets = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i slash = _mm_set1_epi8('/');
  // Packed 3-byte groups sit in each lane's low three bytes, last byte first.
  const __m128i gather = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);

  size_t done = 0;
  for (; done + 16 <= size; done += 16, out += 12) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
    const __m128i high = _mm_and_si128(_mm_srli_epi32(in, 4), nibble);
    const __m128i low = _mm_and_si128(in, nibble);
    const __m128i valid = _mm_and_si128(_mm_shuffle_epi8(lowNibbleMasks, low),
                                        _mm_shuffle_epi8(highNibbleBits, high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(valid, _mm_setzero_si128())) != 0) break;

    const __m128i slot = _mm_add_epi8(high, _mm_cmpeq_epi8(in, slash));
    const __m128i values = _mm_add_epi8(in, _mm_shuffle_epi8(offsets, slot));
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i bytes = _mm_shuffle_epi8(groups, gather);
    // Exactly 12 bytes are stored, so the output needs no slack.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(out + 8, &last, sizeof last);
  }
  return done;
}

}  // namespace

size_t Encode(const unsigned char* data, size_t size, char* out) {
  return HasSsse3() ? EncodeSsse3(data, size, out) : 0;
}

size_t Decode(const unsigned char* text, size_t size, char* out) {
  return HasSsse3() ? DecodeSsse3(text, size, out) : 0;
}

#else

size_t Encode(const unsigned char*, size_t, char*) { return 0; }
size_t Decode(const unsigned char*, size_t, char*) { return 0; }

#endif

}  // namespace yoriba::base64_blocks
