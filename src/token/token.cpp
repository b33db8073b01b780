#include "token/token.h"

#include "codec/base64.h"
#include "codec/crypt.h"
#include "text/convert_error.h"
#include "text/integer.h"
#include "text/trim.h"
#include "token/ipv6_address.h"

namespace yoriba {

namespace {

constexpr std::string_view kTokenPrefix = "YR";
constexpr std::string_view kSecureTokenPrefix = "YS";
constexpr size_t kFingerprintLength = 43;

std::string AddressAndPort(std::string_view address, int32_t port) {
  std::string host = Trim(address);
  // An IPv6 address holds ":" itself: the brackets keep it apart from the
  // port, the way URLs write it.
  if (IsIpv6Address(host)) host = "[" + host + "]";
  return host + ":" + IntToStr(port);
}

bool IsFingerprint(std::string_view text) {
  if (text.size() != kFingerprintLength) return false;
  for (char c : text) {
    const bool base64url = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
    if (!base64url) return false;
  }
  return true;
}

TokenTarget ReadAddressAndPort(std::string_view text) {
  TokenTarget target;
  std::string portText;
  const size_t bracketEnd = text.find("]:");
  if (text.starts_with('[') && bracketEnd != std::string_view::npos) {
    // "[host]:port", as written for an IPv6 address. Any other text reads
    // as tokens always have, so old tokens keep their meaning.
    target.host = text.substr(1, bracketEnd - 1);
    portText = Trim(text.substr(bracketEnd + 2));
  } else if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    // Only the first ":" separates: whatever follows it, further ":"
    // included, is the port text.
    target.host = Trim(text.substr(0, colon));
    portText = Trim(text.substr(colon + 1));
  } else {
    portText = Trim(text);
  }
  target.port = StrToInt(portText);
  return target;
}

}  // namespace

std::string MakeToken(std::string_view address, int32_t port, std::string_view key) {
  return std::string(kTokenPrefix) + EncodeString(Encrypt(key, AddressAndPort(address, port)));
}

std::string MakeSecureToken(std::string_view address, int32_t port, std::string_view fingerprint,
                            std::string_view key) {
  const std::string plain = AddressAndPort(address, port) + ":" + std::string(fingerprint);
  return std::string(kSecureTokenPrefix) + EncodeString(Encrypt(key, plain));
}

bool HasTokenPrefix(std::string_view text) {
  return text.starts_with(kTokenPrefix) || text.starts_with(kSecureTokenPrefix);
}

std::optional<TokenTarget> ReadToken(std::string_view token, std::string_view key) {
  if (!HasTokenPrefix(token)) return std::nullopt;
  const bool secure = token.starts_with(kSecureTokenPrefix);
  const std::string plain = Decrypt(key, DecodeString(token.substr(kTokenPrefix.size())));
  if (plain.empty()) return std::nullopt;
  if (!secure) return ReadAddressAndPort(plain);

  const std::string_view text = plain;
  const size_t lastColon = text.rfind(':');
  const std::string_view fingerprint = lastColon == std::string_view::npos ? text : text.substr(lastColon + 1);
  // A malformed fingerprint could never match a host: say so rather than
  // connect and report a key mismatch.
  if (!IsFingerprint(fingerprint)) {
    throw EConvertError("'" + std::string(fingerprint) + "' is not a key fingerprint");
  }
  TokenTarget target = ReadAddressAndPort(lastColon == std::string_view::npos ? "" : text.substr(0, lastColon));
  target.fingerprint = fingerprint;
  return target;
}

}  // namespace yoriba
