#pragma once

// Invite link: "yoriba:" followed by a connection token, with the token's
// "+", "/" and "=" percent-encoded ("%2B", "%2F", "%3D"). The token sits
// right behind the scheme: behind "//" it would be taken for a host name,
// which link handlers lower-case.
//
// Reading is lenient where people and programs differ: the scheme in any
// case, surrounding blanks, any "%XX" decoded, "+" "/" "=" also raw, a
// leading "//" skipped, and a bare token without the scheme.

#include <string>
#include <string_view>

namespace yoriba {

std::string InviteLink(std::string_view token);

// The token that text carries. Throws EConvertError
// "'<text>' is not a Yoriba invite link or connection token" unless what
// remains is "YR" followed by Base64 characters only.
std::string TokenFromInvite(std::string_view text);

}  // namespace yoriba
