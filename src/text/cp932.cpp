#include "text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace yoriba {

namespace {

// How far to step over input the converter refused, before writing "?".
using SkipRule = size_t (*)(const char* at, size_t left);

// Refused Shift-JIS (or other codeset) input: one byte, so a stray lead byte
// does not take the character after it down with it.
size_t SkipOneByte(const char*, size_t) { return 1; }

// A refused UTF-8 character: its lead byte and the continuation bytes that
// belong to it, so one character becomes one "?".
size_t SkipOneUtf8Sequence(const char* at, size_t left) {
  const auto lead = static_cast<unsigned char>(at[0]);
  size_t length = 1;
  if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  size_t skip = 1;
  while (skip < length && skip < left && (static_cast<unsigned char>(at[skip]) & 0xC0) == 0x80) {
    ++skip;
  }
  return skip;
}

// One converter per thread and direction: an iconv descriptor carries state
// and must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("no converter from ") + from + " to " + to + ": " +
                               std::strerror(errno));
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view input, SkipRule skipRefused) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string output;
    char buffer[1024];
    // iconv takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
      char* out = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
      output.append(buffer, static_cast<size_t>(out - buffer));
      if (result != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;  // the buffer is drained, go on
      output.push_back('?');
      if (errno == EINVAL) break;  // a character cut off at the end
      const size_t skip = skipRefused(in, inLeft);
      in += skip;
      inLeft -= skip;
    }
    return output;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view sjis) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.Convert(sjis, SkipOneByte);
}

std::string Utf8ToCp932(std::string_view utf8) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.Convert(utf8, SkipOneUtf8Sequence);
}

std::string CodesetToCp932(std::string_view text, const char* codeset) {
  Converter converter("CP932", codeset);
  return converter.Convert(text, SkipOneByte);
}

}  // namespace yoriba
