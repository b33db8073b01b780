#pragma once

// Bulk Base64 kernels for the string forms of the codec: they handle long
// runs of whole groups several at a time and leave everything else (the last
// groups, padded groups, bad bytes) to the group-by-group code, which alone
// decides results and errors. On processors without SSSE3 they handle
// nothing and return 0.

#include <cstddef>

namespace yoriba::base64_blocks {

// Encodes whole 12-byte blocks from the front of data into out (16
// characters each); returns how many data bytes it encoded.
size_t Encode(const unsigned char* data, size_t size, char* out);

// Decodes whole 16-character blocks from the front of text into out (12
// bytes each), stopping before the first block that holds anything but
// alphabet characters; returns how many characters it decoded.
size_t Decode(const unsigned char* text, size_t size, char* out);

}  // namespace yoriba::base64_blocks
