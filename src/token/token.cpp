#include "token/token.h"

#include "codec/base64.h"
#include "codec/crypt.h"
#include "text/integer.h"
#include "text/trim.h"
#include "token/ipv6_address.h"

namespace yoriba {

namespace {

constexpr std::string_view kTokenPrefix = "YR";

}  // namespace

std::string MakeToken(std::string_view address, int32_t port, std::string_view key) {
  std::string host = Trim(address);
  // An IPv6 address holds ":" itself: the brackets keep it apart from the
  // port, the way URLs write it.
  if (IsIpv6Address(host)) host = "[" + host + "]";
  const std::string plain = host + ":" + IntToStr(port);
  return std::string(kTokenPrefix) + EncodeString(Encrypt(key, plain));
}

std::optional<TokenTarget> ReadToken(std::string_view token, std::string_view key) {
  if (!token.starts_with(kTokenPrefix)) return std::nullopt;
  const std::string plain = Decrypt(key, DecodeString(token.substr(kTokenPrefix.size())));
  if (plain.empty()) return std::nullopt;

  const std::string_view text = plain;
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

}  // namespace yoriba
