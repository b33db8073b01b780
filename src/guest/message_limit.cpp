#include "guest/message_limit.h"

#include "protocol/line_reader.h"
#include "text/trim.h"

namespace yoriba {
namespace {

// "：" name "：" date-time CR LF text CR LF, "：" being two bytes.
constexpr size_t kEntryFrameLength = 2 + kMaxNicknameLength + 2 + kLongestDateTimeLength + 2 + 2;

// Base64 turns each started group of 3 bytes into 4 characters; the line's
// CR counts against the limit.
constexpr size_t kLongestEncodedPlain = (kMaxLineLength - 1) / 4 * 3;

}  // namespace

size_t LongestMessageLength() { return kLongestEncodedPlain - kEntryFrameLength; }

MessageTooLong::MessageTooLong(size_t length)
    : std::runtime_error("The message is " + std::to_string(length) + " bytes long; at most " +
                         std::to_string(LongestMessageLength()) + " bytes can be sent"),
      length_(length) {}

void CheckMessageLength(std::string_view text) {
  const size_t length = Trim(text).size();
  if (length > LongestMessageLength()) throw MessageTooLong(length);
}

}  // namespace yoriba
