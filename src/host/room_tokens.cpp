/*
 * Makes the tokens that lead guests to a room, an empty fingerprint meaning TLS is off; GivenToken
 * returns the one PublishedTokens lists last.
 */
#include "host/room_tokens.h"

#include "token/token.h"

namespace yoriba {

std::vector<std::string> PublishedTokens(std::string_view address, int32_t port, std::string_view fingerprint,
                                         bool refusePlain, std::string_view tokenKey) {
  std::vector<std::string> tokens;
  // With TLS off the plain token is listed whatever refusePlain says, so the list is never empty.
  if (fingerprint.empty() || !refusePlain) tokens.push_back(MakeToken(address, port, tokenKey));
  if (!fingerprint.empty()) tokens.push_back(MakeSecureToken(address, port, fingerprint, tokenKey));
  return tokens;
}

std::string GivenToken(std::string_view address, int32_t port, std::string_view fingerprint,
                       std::string_view tokenKey) {
  if (fingerprint.empty()) return MakeToken(address, port, tokenKey);
  return MakeSecureToken(address, port, fingerprint, tokenKey);
}

}  // namespace yoriba
