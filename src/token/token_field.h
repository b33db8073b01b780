#pragma once

// The join dialog's token field, read the way people fill it: a token or an
// invite link, pasted with whatever blanks, line breaks or quotes came
// along. Anything that names no host and port is an error, never silence.

#include <stdexcept>
#include <string>
#include <string_view>

#include "token/token.h"

namespace yoriba {

// The field's text names no host and port. Its message (Shift-JIS) says
// why: the conversion error of a token whose body or port does not parse,
// or "'<text>' is not a Yoriba invite link or connection token", or
// "'<token>' holds no address and port" for "YR" or "YS" alone or a body that
// decodes to nothing.
class UnreadableToken : public std::runtime_error {
 public:
  explicit UnreadableToken(const std::string& message) : std::runtime_error(message) {}
};

// The host and port that the field's text (Shift-JIS) names under key.
// Throws UnreadableToken.
TokenTarget ReadTokenField(std::string_view text, std::string_view key);

}  // namespace yoriba
