/*
 * Splits at the first colon, so later ones stay in the payload: "@DRAW:1:2" gives the name "DRAW"
 * and the payload "1:2".
 */
#include "protocol/control_message.h"

#include "text/trim.h"

namespace yoriba {

std::optional<ControlMessage> SplitControlMessage(std::string_view text) {
  if (text.empty() || text.front() != '@') return std::nullopt;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return ControlMessage{"", Trim(text)};
  return ControlMessage{Trim(text.substr(1, colon - 1)), Trim(text.substr(colon + 1))};
}

}  // namespace yoriba
