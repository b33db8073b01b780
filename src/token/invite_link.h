#pragma once

// Invite link: "yoriba:" followed by a connection token, with the token's
// "+", "/" and "=" percent-encoded ("%2B", "%2F", "%3D"). The token sits
// right behind the scheme: behind "//" it would be taken for a host name,
// which link handlers lower-case.
//
// Reading is lenient where people and programs differ: the scheme in any
// case, surrounding blanks, line breaks and quotes, any "%XX" decoded, "+" "/" "=" also raw, a
// leading "//" skipped, and a bare token without the scheme.

#include <string>
#include <string_view>

namespace yoriba {

std::string InviteLink(std::string_view token);

// What remains of a pasted token or invite link once the blanks, line
// breaks and quotes around it, the scheme and the percent-encoding are gone:
// the token, if text carries one. A link whose percent-encoding is broken
// keeps its text after the scheme as it is.
std::string UnwrappedInvite(std::string_view text);

// The token that text carries. Throws EConvertError
// "'<text>' is not a Yoriba invite link or connection token" unless what
// remains is "YR" or "YS" followed by Base64 characters only.
std::string TokenFromInvite(std::string_view text);

}  // namespace yoriba
