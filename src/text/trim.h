#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// Removes every byte of value 0x20 or less from both ends. Multi-byte
// characters such as the full-width blank are left alone.
std::string Trim(std::string_view text);

}  // namespace yoriba
