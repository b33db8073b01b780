#include "codec/crypt.h"

#include <stdexcept>

namespace yoriba {

namespace {

// The transform is defined as n identical passes that each shift a byte by
// the same key byte; shifting once by n times that byte gives the same
// result in one pass.
std::string Shift(std::string_view key, std::string_view data, bool raise) {
  if (key.size() == 1) {
    throw std::invalid_argument("key shift transform: a one-byte key is not allowed");
  }
  std::string result(data);
  if (key.size() < 3 || data.size() < 3) return result;

  const size_t n = key.size();
  const size_t cycle = n - 1;
  size_t j = 1;  // (d + 1) mod (n - 1), carried along with d
  for (size_t d = 0; d + 2 < data.size(); ++d) {
    if (j != 0) {
      const auto amount = static_cast<unsigned char>(n * static_cast<unsigned char>(key[j - 1]));
      const auto byte = static_cast<unsigned char>(result[d]);
      result[d] = static_cast<char>(raise ? byte + amount : byte - amount);
    }
    if (++j == cycle) j = 0;
  }
  return result;
}

}  // namespace

std::string Encrypt(std::string_view key, std::string_view data) { return Shift(key, data, false); }

std::string Decrypt(std::string_view key, std::string_view data) { return Shift(key, data, true); }

}  // namespace yoriba
