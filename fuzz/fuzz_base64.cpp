// DecodeString and DecodeStream against a plain group-by-group model of the
// decoder, and the round trip through EncodeString and EncodeStream.
//
// The input is used three ways: as data to encode, as text to decode, and as
// a valid encoding with one byte replaced (which reaches the bulk decoder's
// hand-over to the careful path at any position of a long text).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "codec/base64.h"
#include "text/convert_error.h"

namespace {

using yoriba::ByteSink;
using yoriba::ByteSource;
using yoriba::EConvertError;

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view data) : data_(data) {}
  FUZZ_MODEL size_t Read(char* buffer, size_t size) override {
    const size_t count = std::min(size, data_.size() - position_);
    data_.copy(buffer, count, position_);
    position_ += count;
    return count;
  }

 private:
  std::string_view data_;
  size_t position_ = 0;
};

class StringSink : public ByteSink {
 public:
  FUZZ_MODEL void Write(const char* data, size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

struct Decoded {
  std::string bytes;    // the groups before the failure, or everything
  std::string failure;  // empty on success
};

FUZZ_MODEL int SixBits(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The decoding rules read literally: whole groups of four, "=" ends its own
// group, errors in reading order.
FUZZ_MODEL Decoded ModelDecode(std::string_view text) {
  Decoded result;
  for (size_t at = 0; at < text.size(); at += 4) {
    if (text.size() - at < 4) {
      result.failure = "unexpected size";
      return result;
    }
    uint32_t bits = 0;
    int characters = 0;
    for (; characters < 4; ++characters) {
      const auto c = static_cast<unsigned char>(text[at + characters]);
      if (c == '=') {
        if (characters == 0) {
          result.failure = "unexpected \"=\"";
          return result;
        }
        break;
      }
      const int value = SixBits(c);
      if (value < 0) {
        char message[32];
        std::snprintf(message, sizeof message, "unexpected code($%02X)", c);
        result.failure = message;
        return result;
      }
      bits |= static_cast<uint32_t>(value) << (18 - 6 * characters);
    }
    for (int i = 0; i + 1 < characters; ++i) result.bytes += static_cast<char>(bits >> (16 - 8 * i));
  }
  return result;
}

FUZZ_MODEL void CheckDecoding(std::string_view text) {
  const Decoded expected = ModelDecode(text);

  std::optional<std::string> decoded;
  std::string failure;
  try {
    decoded = yoriba::DecodeString(text);
  } catch (const EConvertError& error) {
    failure = error.what();
  }
  FUZZ_CHECK(failure == expected.failure);
  // All or nothing: a failure gives no partial result.
  FUZZ_CHECK(decoded.has_value() == expected.failure.empty());
  if (decoded) FUZZ_CHECK(*decoded == expected.bytes);

  StringSource source(text);
  StringSink sink;
  std::string streamFailure;
  try {
    yoriba::DecodeStream(source, sink);
  } catch (const EConvertError& error) {
    streamFailure = error.what();
  }
  FUZZ_CHECK(streamFailure == expected.failure);
  // The stream form keeps the groups decoded before the failing one.
  FUZZ_CHECK(sink.bytes == expected.bytes);
}

FUZZ_MODEL void CheckRoundTrip(std::string_view data) {
  const std::string text = yoriba::EncodeString(data);
  FUZZ_CHECK(text.size() == (data.size() + 2) / 3 * 4);
  const size_t pads = data.size() % 3 == 0 ? 0 : 3 - data.size() % 3;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool padPlace = i >= text.size() - pads;
    FUZZ_CHECK(padPlace ? text[i] == '=' : SixBits(static_cast<unsigned char>(text[i])) >= 0);
  }
  FUZZ_CHECK(yoriba::DecodeString(text) == data);

  StringSource source(data);
  StringSink sink;
  yoriba::EncodeStream(source, sink);
  FUZZ_CHECK(sink.bytes == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(input);
  CheckDecoding(input);
  if (size >= 3) {
    // The first three bytes pick a place and a byte; the rest is encoded.
    std::string text = yoriba::EncodeString(input.substr(3));
    if (!text.empty()) {
      text[(data[0] * 256u + data[1]) % text.size()] = static_cast<char>(data[2]);
      CheckDecoding(text);
    }
  }
  return 0;
}
