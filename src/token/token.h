#pragma once

// Connection token: "YR" + EncodeString(Encrypt(key, address ":" port)),
// an IPv6 address written in brackets: "[2001:db8::1]:4000". A plain text
// that begins with "[" and holds "]:" reads by the brackets; any other cuts
// at its first ":".
//
// A TLS room's token is "YS" + EncodeString(Encrypt(key, address ":" port
// ":" fingerprint)), the fingerprint being the host key's (tls/fingerprint.h,
// 43 Base64url characters). It is read from the last ":"; what comes before
// reads as a "YR" token's plain text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

struct TokenTarget {
  std::string host;
  int32_t port = 0;
  // The host key's fingerprint that a "YS" token pins; empty for "YR".
  std::string fingerprint;
};

std::string MakeToken(std::string_view address, int32_t port, std::string_view key);
std::string MakeSecureToken(std::string_view address, int32_t port, std::string_view fingerprint,
                            std::string_view key);

// True for the prefixes a token may have ("YR", "YS"); case-sensitive.
bool HasTokenPrefix(std::string_view text);

// No result for a token without the "YR" or "YS" prefix or with an empty
// body; EConvertError for a body that does not decode, a port that does not
// parse, or a "YS" fingerprint that is not 43 Base64url characters.
std::optional<TokenTarget> ReadToken(std::string_view token, std::string_view key);

}  // namespace yoriba
