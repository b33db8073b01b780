// ReadToken on any text, and the round trip through MakeToken, under any key
// the transform accepts (every length but one byte).
//
// Properties: ReadToken gives a result, no result, or EConvertError, never
// anything else; without the "YR" or "YS" prefix it gives no result; a result's host
// holds no "]:", and one that is an IPv6 address, or is trimmed and holds no
// ":", comes back unchanged through MakeToken. MakeToken's text is "YR" and
// 4 * ceil(m / 3) Base64 characters for a plain text of m bytes (two more
// for the brackets of an IPv6 address), and reads back as the address and
// port it was made from, by the bracket rule where the written text begins
// with "[" and holds "]:", else cut at the first ":". Decrypt undoes Encrypt
// for every data.
//
// Input: a byte choosing the key (the default, or the next bytes up to a
// 0xFF), a 32-bit port, then the text, used as token and as address.

#include <arpa/inet.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <netinet/in.h>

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

bool IsIpv6Address(const std::string& text) {
  in6_addr parsed{};
  return text.find('\0') == std::string::npos && inet_pton(AF_INET6, text.c_str(), &parsed) == 1;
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
  if (!text.starts_with("YR") && !text.starts_with("YS")) FUZZ_CHECK(!read && !failed);
  if (read) {
    FUZZ_CHECK(read->host.find("]:") == std::string::npos);
    if (IsIpv6Address(read->host) ||
        (read->host == yoriba::Trim(read->host) && read->host.find(':') == std::string::npos &&
         !(read->host.starts_with('[') && read->host.ends_with(']')))) {
      const std::optional<TokenTarget> again = Read(yoriba::MakeToken(read->host, read->port, key), key, failed);
      FUZZ_CHECK(again && again->host == read->host && again->port == read->port);
    }
  }

  // The text as an address.
  const std::string token = yoriba::MakeToken(text, port, key);
  const std::string address = yoriba::Trim(text);
  const bool bracketed = IsIpv6Address(address);
  const size_t plain = address.size() + (bracketed ? 2 : 0) + 1 + yoriba::IntToStr(port).size();
  FUZZ_CHECK(token.starts_with("YR"));
  FUZZ_CHECK(token.size() == 2 + (plain + 2) / 3 * 4);
  const std::optional<TokenTarget> back = Read(token, key, failed);
  const size_t bracketEnd = address.find("]:");
  if (bracketed) {
    FUZZ_CHECK(back && back->host == address && back->port == port);
  } else if (address.starts_with('[') && bracketEnd != std::string::npos) {
    // The address's own "]:" ends the host; the rest joins the port text.
    FUZZ_CHECK(!back || back->host == address.substr(1, bracketEnd - 1));
  } else if (address.starts_with('[') && address.ends_with(']')) {
    // Written as "[...]:port", it reads by the brackets.
    FUZZ_CHECK(back && back->host == address.substr(1, address.size() - 2) && back->port == port);
  } else if (address.find(':') == std::string::npos) {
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
