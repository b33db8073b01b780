#pragma once

// The name a guest is listed under, made by the host from the guest's
// nickname line (Shift-JIS bytes):
//
//   - every byte below 0x20 becomes a blank, so the name is one line (a
//     Shift-JIS trail byte is never below 0x40, so no character breaks);
//   - blanks and control bytes are trimmed from both ends;
//   - at most kMaxNicknameLength bytes are kept, never half of a two-byte
//     character, and blanks left at the new end go too;
//   - an empty result, the host voice and the placeholder name become the
//     default nickname: no guest can speak as the host or stay logging in.

#include <cstddef>
#include <string>
#include <string_view>

namespace yoriba {

inline constexpr size_t kMaxNicknameLength = 64;

std::string ListedNickname(std::string_view nicknameLine);

}  // namespace yoriba
