#pragma once

// How a peer's address is written and counted. A dual-stack listener sees
// IPv4 guests as IPv4-mapped IPv6 addresses (::ffff:a.b.c.d); they are
// written as the IPv4 addresses they are. An IPv6 peer is counted by its
// /64, the one network a home or a host is given, since it may take any of
// its addresses for each connection.

#include <sys/socket.h>

#include <string>
#include <string_view>

namespace yoriba {

// "192.0.2.7" or "2001:db8::7"; empty for a family that is neither.
std::string PeerAddressText(const sockaddr_storage& address);

// The key under which the per-address limits count a peer, from its
// address text: an IPv4 address itself ("192.0.2.7"), an IPv6 address its
// /64 ("2001:db8:1:2::/64"; IPv4-mapped ones as IPv4). A text that is no
// address stands for itself.
std::string AddressLimitKey(std::string_view addressText);

}  // namespace yoriba
