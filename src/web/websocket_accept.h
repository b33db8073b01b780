#pragma once

// The server's half of the WebSocket opening handshake: the key a client
// offers and the answer that proves the server read it.

#include <string>
#include <string_view>

namespace yoriba {

// True when key is Base64 of exactly 16 bytes (24 characters, "==" padded).
bool IsWebSocketKey(std::string_view key);

// Sec-WebSocket-Accept: Base64 of the SHA-1 of the key and the protocol's GUID.
std::string WebSocketAccept(std::string_view key);

}  // namespace yoriba
