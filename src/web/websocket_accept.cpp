/*
 * Checks the key a WebSocket client offers and computes the server's reply to it.
 */
#include "web/websocket_accept.h"

#include <openssl/sha.h>

#include "codec/base64.h"
#include "text/convert_error.h"

namespace yoriba {

bool IsWebSocketKey(std::string_view key) {
  // 22 characters of 6 bits carry the 128 bits of 16 bytes; "==" fills up to 24.
  if (key.size() != 24 || key.substr(22) != "==") return false;
  try {
    return DecodeString(key).size() == 16;
  } catch (const EConvertError&) {
    return false;
  }
}

std::string WebSocketAccept(std::string_view key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  // The key is hashed as the text received, not decoded first.
  std::string text(key);
  text += kGuid;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return EncodeString(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace yoriba
