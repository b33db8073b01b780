/*
 * Judges IPv6 address texts by letting inet_pton parse them.
 */
#include "token/ipv6_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace yoriba {

bool IsIpv6Address(std::string_view text) {
  // c_str() ends at the first NUL for inet_pton, so "::1" followed by a NUL and more text would
  // otherwise pass.
  if (text.find('\0') != std::string_view::npos) return false;
  in6_addr parsed{};
  return inet_pton(AF_INET6, std::string(text).c_str(), &parsed) == 1;
}

bool HasZoneId(std::string_view text) {
  if (text.starts_with('[') && text.ends_with(']')) text = text.substr(1, text.size() - 2);
  const size_t percent = text.find('%');
  return percent != std::string_view::npos && IsIpv6Address(text.substr(0, percent));
}

}  // namespace yoriba
