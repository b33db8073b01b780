#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// 月光ｶﾆｸ＊[o_o]＃ in Shift-JIS (16 bytes).
extern const std::string_view kDefaultTokenKey;
inline constexpr const char* kTokenKeyVariable = "YORIBA_TOKEN_KEY";

// The token key setting: YORIBA_TOKEN_KEY (UTF-8, converted to Shift-JIS)
// when set, the default otherwise. Throws std::runtime_error, naming the
// variable, for a value that is one byte long in Shift-JIS.
std::string TokenKeyFromEnvironment();

}  // namespace yoriba
