#pragma once

// Connection token: "YR" + EncodeString(Encrypt(key, address ":" port)),
// an IPv6 address written in brackets: "[2001:db8::1]:4000". A plain text
// that begins with "[" and holds "]:" reads by the brackets; any other cuts
// at its first ":".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

struct TokenTarget {
  std::string host;
  int32_t port = 0;
};

std::string MakeToken(std::string_view address, int32_t port, std::string_view key);

// No result for a token without the "YR" prefix or with an empty body;
// EConvertError for a body that does not decode or a port that does not parse.
std::optional<TokenTarget> ReadToken(std::string_view token, std::string_view key);

}  // namespace yoriba
