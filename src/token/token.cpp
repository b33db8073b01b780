#include "token/token.h"

#include "codec/base64.h"
#include "codec/crypt.h"
#include "text/integer.h"
#include "text/trim.h"

namespace yoriba {

namespace {

constexpr std::string_view kTokenPrefix = "YR";

}  // namespace

std::string MakeToken(std::string_view address, int32_t port, std::string_view key) {
  const std::string plain = Trim(address) + ":" + IntToStr(port);
  return std::string(kTokenPrefix) + EncodeString(Encrypt(key, plain));
}

std::optional<TokenTarget> ReadToken(std::string_view token, std::string_view key) {
  if (!token.starts_with(kTokenPrefix)) return std::nullopt;
  const std::string plain = Decrypt(key, DecodeString(token.substr(kTokenPrefix.size())));
  if (plain.empty()) return std::nullopt;

  // Only the first ":" separates: whatever follows it, further ":" included,
  // is the port text.
  const std::string_view text = plain;
  const size_t colon = text.find(':');
  TokenTarget target;
  std::string portText;
  if (colon == std::string_view::npos) {
    portText = Trim(text);
  } else {
    target.host = Trim(text.substr(0, colon));
    portText = Trim(text.substr(colon + 1));
  }
  target.port = StrToInt(portText);
  return target;
}

}  // namespace yoriba
