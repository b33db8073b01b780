#pragma once

// The web page as a room serves it: the inlined document with the room's
// invite link in place of its placeholder, and the ETag of those bytes.

#include <string>
#include <string_view>

namespace yoriba {

inline constexpr std::string_view kInviteLinkPlaceholder = "%INVITE_LINK%";

struct ServedPage {
  std::string bytes;
  std::string tag;  // quoted, as ETag carries it
};

// Every placeholder replaced by the link, escaped for HTML text and
// attributes.
ServedPage FillPage(std::string_view html, std::string_view inviteLink);

std::string EscapeHtml(std::string_view text);

}  // namespace yoriba
