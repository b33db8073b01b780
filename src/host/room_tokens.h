#pragma once

// The tokens that publish a room at an address and port: "YR" for plain
// guests, "YS" with the host key's fingerprint (empty while TLS is off)
// for TLS guests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yoriba {

// The tokens of the room's Address lines, in their order: the plain one
// unless plain guests are refused, first, where plain guests have always
// found it; then the TLS one while TLS is on.
std::vector<std::string> PublishedTokens(std::string_view address, int32_t port, std::string_view fingerprint,
                                         bool refusePlain, std::string_view tokenKey);

// The one token guests are given: the TLS one while TLS is on.
std::string GivenToken(std::string_view address, int32_t port, std::string_view fingerprint,
                       std::string_view tokenKey);

}  // namespace yoriba
