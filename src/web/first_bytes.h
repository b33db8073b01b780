#pragma once

// What a new connection is, told by its first bytes: a TLS handshake starts
// with 0x16; an HTTP request line has a blank within its first 8 bytes
// ("OPTIONS " is the longest method we may meet); a plain guest's first line
// is Base64, which never holds a blank. The answer waits for a blank, an LF
// or 8 bytes, whichever comes first; 0x16 decides at once.

#include <string_view>

namespace yoriba {

enum class FirstBytesKind { kUndecided, kTls, kHttp, kPlain };

inline constexpr size_t kFirstBytesNeeded = 8;

FirstBytesKind ClassifyFirstBytes(std::string_view received);

}  // namespace yoriba
