/*
 * Unwraps the field's text and reads the token under the key, turning conversion errors and empty
 * results alike into UnreadableToken.
 */
#include "token/token_field.h"

#include <optional>

#include "text/convert_error.h"
#include "token/invite_link.h"

namespace yoriba {

TokenTarget ReadTokenField(std::string_view text, std::string_view key) {
  const std::string token = UnwrappedInvite(text);
  // Tested before ReadToken, so that its empty result below can only mean an empty body.
  if (!HasTokenPrefix(token)) {
    throw UnreadableToken("'" + std::string(text) + "' is not a Yoriba invite link or connection token");
  }
  std::optional<TokenTarget> target;
  try {
    target = ReadToken(token, key);
  } catch (const EConvertError& error) {
    throw UnreadableToken(error.what());
  }
  if (!target) throw UnreadableToken("'" + token + "' holds no address and port");
  return *target;
}

}  // namespace yoriba
