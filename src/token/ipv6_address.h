#pragma once

// IPv6 address texts as a host types them for its token.

#include <string_view>

namespace yoriba {

// True for a text that inet_pton takes as an IPv6 address ("2001:db8::1",
// "::ffff:192.0.2.1"); brackets and zone ids are no part of one.
bool IsIpv6Address(std::string_view text);

// True for an IPv6 address with a zone id ("fe80::1%eth0", also in
// brackets): the zone names an interface of this machine, which means
// nothing on a guest's.
bool HasZoneId(std::string_view text);

}  // namespace yoriba
