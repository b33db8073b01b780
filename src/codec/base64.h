#pragma once

// Base64 text codec of the wire and of connection tokens.
//
// Encoding is RFC 4648 section 4: standard alphabet, "=" padding, no line
// breaks. Decoding takes groups of four characters and is looser than the
// RFC about padding: "=" ends only its own group (decoding goes on with the
// next one), whatever follows "=" inside the group is ignored, "=" second in
// a group yields nothing, and unused low bits are ignored. It is stricter
// about everything else: any byte outside the alphabet and "=" fails, and so
// does a short last group.
//
// Failures are EConvertError with exactly one of the messages
//   unexpected size              (a group of 1 to 3 characters)
//   unexpected "="               ("=" first in a group)
//   unexpected code($XX)         (the offending byte, two upper-case hex digits)
// reported in reading order.

#include <cstddef>
#include <string>
#include <string_view>

namespace yoriba {

// Hands out up to size bytes; gives fewer only at its end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t Read(char* buffer, size_t size) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const char* data, size_t size) = 0;
};

std::string EncodeString(std::string_view data);
// Gives the whole result or throws; never a partial result.
std::string DecodeString(std::string_view text);

void EncodeStream(ByteSource& source, ByteSink& destination);
// Writes each group as it is decoded: on failure the groups before the
// failing one stay written.
void DecodeStream(ByteSource& source, ByteSink& destination);

}  // namespace yoriba
