#pragma once

// This machine's global IPv6 address: the one to publish when the router's
// outside IPv4 address cannot be reached from the internet (carrier-grade
// NAT) but the line carries IPv6 to every machine.

#include <optional>
#include <string>
#include <string_view>

namespace yoriba {

// From the text of /proc/net/if_inet6 (address, interface index, prefix
// length, scope, flags, interface name per line): the first global unicast
// address (2000::/3) that is usable and stable, else the first usable
// temporary one, written as inet_ntop does. Nothing when there is none.
std::optional<std::string> PickGlobalIpv6(std::string_view ifInet6);

// The same, read from the calling thread's network namespace.
std::optional<std::string> GlobalIpv6Address();

}  // namespace yoriba
