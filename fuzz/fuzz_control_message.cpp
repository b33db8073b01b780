// SplitControlMessage and Trim against their definitions.
//
// A text beginning with "@" splits at its first ":" into a name and a payload,
// both trimmed; without ":" the name is empty and the payload is the whole
// text trimmed. Trimming removes bytes of value 0x20 or less at both ends and
// nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "protocol/control_message.h"
#include "text/trim.h"

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

FUZZ_MODEL void CheckTrim(std::string_view text) {
  const std::string trimmed = yoriba::Trim(text);
  // What is left stands in the text at some place, with only blanks and
  // control bytes before and after it.
  if (trimmed.empty()) {
    for (const char c : text) FUZZ_CHECK(IsBlankOrControl(c));
    return;
  }
  FUZZ_CHECK(!IsBlankOrControl(trimmed.front()));
  FUZZ_CHECK(!IsBlankOrControl(trimmed.back()));
  const size_t at = text.find(trimmed);
  FUZZ_CHECK(at != std::string_view::npos);
  for (size_t i = 0; i < at; ++i) FUZZ_CHECK(IsBlankOrControl(text[i]));
  for (size_t i = at + trimmed.size(); i < text.size(); ++i) FUZZ_CHECK(IsBlankOrControl(text[i]));
  FUZZ_CHECK(yoriba::Trim(trimmed) == trimmed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTrim(text);

  const std::optional<yoriba::ControlMessage> message = yoriba::SplitControlMessage(text);
  FUZZ_CHECK(message.has_value() == text.starts_with('@'));
  if (!message) return 0;

  FUZZ_CHECK(message->name.find(':') == std::string::npos);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    FUZZ_CHECK(message->name.empty());
    FUZZ_CHECK(message->payload == yoriba::Trim(text));
  } else {
    FUZZ_CHECK(message->name == yoriba::Trim(text.substr(1, colon - 1)));
    FUZZ_CHECK(message->payload == yoriba::Trim(text.substr(colon + 1)));
  }
  return 0;
}
