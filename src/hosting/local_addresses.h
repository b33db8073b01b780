#pragma once

// This machine's own addresses, offered for a room's token when no outside
// address is known: guests on the same network can reach them. Addresses
// that cannot go into a token (IPv6 link-local, which needs a zone id) are
// left out; the loopback comes last, since only this machine reaches it.

#include <string>
#include <vector>

namespace yoriba {

// The given addresses (IPv4 dotted or IPv6 as inet_ntop writes them), in
// the order to offer them: IPv4 of the network first, then IPv6 (global,
// then unique local), then IPv4 link-local, then the loopback; each once,
// otherwise in the given order. Texts that are no address are dropped.
std::vector<std::string> OfferedAddresses(const std::vector<std::string>& addresses);

// The same for the addresses of this machine's interfaces that are up.
std::vector<std::string> OfferedLocalAddresses();

}  // namespace yoriba
