#pragma once

// The name a guest is listed under, made by the host from the guest's
// nickname line (Shift-JIS bytes):
//
//   - every byte below 0x20 becomes a blank, so the name is one line (a
//     Shift-JIS trail byte is never below 0x40, so no character breaks);
//   - blanks, control bytes and ideographic spaces (0x81 0x40) are trimmed
//     from both ends;
//   - character references that stand for invisible characters are
//     removed: they would only make names that look alike;
//   - at most kMaxNicknameLength bytes are kept, never half of a two-byte
//     character, and blanks left at the new end go too;
//   - a name that is empty, or whose comparable form is that of the host
//     voice or the placeholder name, becomes the default nickname: no guest
//     can speak as the host or stay logging in, nor look as if it did.
//
// Two guests are never listed under one name, nor under two that look
// alike: a name whose comparable form is already listed gets " (2)",
// " (3)", ... (UnlistedNickname).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace yoriba {

inline constexpr size_t kMaxNicknameLength = 64;

std::string ListedNickname(std::string_view nicknameLine);

// The form in which names are compared (ComparableForm of the UTF-8 text):
// names with one comparable form look alike.
std::string ComparableNickname(std::string_view name);

// name itself when listed(name) is false (listed compares comparable
// forms); otherwise the first of name
// followed by " (2)", " (3)", ... that is not listed, name cut between
// characters so that the whole stays within kMaxNicknameLength bytes.
std::string UnlistedNickname(const std::string& name, const std::function<bool(std::string_view)>& listed);

}  // namespace yoriba
