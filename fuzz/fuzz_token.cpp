// ReadToken on any text, and the round trip through MakeToken, under any key
// the transform accepts (every length but one byte).
//
// Properties: ReadToken gives a result, no result, or EConvertError, never
// anything else; without the "YR" prefix it gives no result; a result's host
// is trimmed and holds no ":" and comes back unchanged through MakeToken.
// MakeToken's text is "YR" and 4 * ceil(m / 3) Base64 characters for a plain
// text of m bytes, and reads back as the address and port it was made from.
// Decrypt undoes Encrypt for every data.
//
// Input: a byte choosing the key (the default, or the next bytes up to a
// 0xFF), a 32-bit port, then the text, used as token and as address.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "codec/crypt.h"
#include "text/convert_error.h"
#include "text/integer.h"
#include "text/trim.h"
#include "token/token.h"
#include "token/token_key.h"

namespace {

using yoriba::TokenTarget;


std::optional<TokenTarget> Read(std::string_view token, std::string_view key, bool& failed) {
  failed = false;
  try {
    return yoriba::ReadToken(token, key);
  } catch (const yoriba::EConvertError&) {
    failed = true;
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string key(yoriba::kDefaultTokenKey);
  if (input.ConsumeBool()) {
    key = input.ConsumeRandomLengthString(32);
    if (key.size() == 1) key += key;
  }
  const int32_t port = input.ConsumeIntegral<int32_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  // Any text as a token.
  bool failed = false;
  const std::optional<TokenTarget> read = Read(text, key, failed);
  if (!text.starts_with("YR")) FUZZ_CHECK(!read && !failed);
  if (read) {
    FUZZ_CHECK(read->host == yoriba::Trim(read->host));
    FUZZ_CHECK(read->host.find(':') == std::string::npos);
    const std::optional<TokenTarget> again = Read(yoriba::MakeToken(read->host, read->port, key), key, failed);
    FUZZ_CHECK(again && again->host == read->host && again->port == read->port);
  }

  // The text as an address.
  const std::string token = yoriba::MakeToken(text, port, key);
  const size_t plain = yoriba::Trim(text).size() + 1 + yoriba::IntToStr(port).size();
  FUZZ_CHECK(token.starts_with("YR"));
  FUZZ_CHECK(token.size() == 2 + (plain + 2) / 3 * 4);
  const std::optional<TokenTarget> back = Read(token, key, failed);
  const std::string address = yoriba::Trim(text);
  if (address.find(':') == std::string::npos) {
    FUZZ_CHECK(back && back->host == address && back->port == port);
  } else {
    // The part after the address's first ":" joins the port text, which then
    // holds a ":" and cannot parse, unless a zero byte ends it before that.
    const size_t colon = address.find(':');
    FUZZ_CHECK(!back || back->host == yoriba::Trim(std::string_view(address).substr(0, colon)));
    if (address.find('\0', colon) == std::string::npos) FUZZ_CHECK(!back && failed);
  }

  const std::string encrypted = yoriba::Encrypt(key, text);
  FUZZ_CHECK(encrypted.size() == text.size());
  FUZZ_CHECK(yoriba::Decrypt(key, encrypted) == text);
  return 0;
}
