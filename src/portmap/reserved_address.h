#pragma once

#include <string_view>

namespace yoriba {

// True for a dotted IPv4 address in a private, shared (carrier-grade NAT),
// loopback, link-local, documentation, multicast or otherwise reserved
// range: a router whose outside address is one of these sits behind
// another NAT. False for any other address and for text that is not a
// dotted IPv4 address.
bool IsReservedIpv4(std::string_view address);

}  // namespace yoriba
