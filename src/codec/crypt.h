#pragma once

// Key shift transform that hides the address inside a connection token.
//
// For a key of n bytes and data of m bytes, byte d (0 <= d <= m - 3) with
// j = (d + 1) mod (n - 1) != 0 is lowered (Encrypt) or raised (Decrypt) by
// n * key[j - 1], modulo 256. Keys of 0 or 2 bytes and data shorter than 3
// bytes leave the data unchanged; the last two data bytes never change.

#include <string>
#include <string_view>

namespace yoriba {

// A one-byte key has no cycle; both throw std::invalid_argument for it.
std::string Encrypt(std::string_view key, std::string_view data);
std::string Decrypt(std::string_view key, std::string_view data);

}  // namespace yoriba
