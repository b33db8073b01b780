#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

struct ControlMessage {
  std::string name;     // between "@" and the first ":", trimmed; empty without ":"
  std::string payload;  // after the first ":", trimmed; without ":" the whole text, trimmed
};

// Splits a text whose first byte is "@"; other texts give nothing.
std::optional<ControlMessage> SplitControlMessage(std::string_view text);

}  // namespace yoriba
