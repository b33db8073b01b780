/*
 * Parses a dotted IPv4 address into one number and compares its leading bits with a fixed table of
 * ranges, stopping at the first match.
 */
#include "portmap/reserved_address.h"

#include <arpa/inet.h>

#include <cstdint>
#include <string>

namespace yoriba {
namespace {

struct Range {
  uint32_t first;
  int prefixLength;
};

constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// The IPv4 special-purpose ranges that cannot be a reachable public address.
constexpr Range kReserved[] = {
    {Address(0, 0, 0, 0), 8},        {Address(10, 0, 0, 0), 8},     {Address(100, 64, 0, 0), 10},
    {Address(127, 0, 0, 0), 8},      {Address(169, 254, 0, 0), 16}, {Address(172, 16, 0, 0), 12},
    {Address(192, 0, 0, 0), 24},     {Address(192, 0, 2, 0), 24},   {Address(192, 88, 99, 0), 24},
    {Address(192, 168, 0, 0), 16},   {Address(198, 18, 0, 0), 15},  {Address(198, 51, 100, 0), 24},
    {Address(203, 0, 113, 0), 24},   {Address(224, 0, 0, 0), 4},    {Address(240, 0, 0, 0), 4},
};

}  // namespace

bool IsReservedIpv4(std::string_view address) {
  in_addr parsed{};
  // inet_pton needs a terminated string, which a view does not promise, hence the copy.
  if (inet_pton(AF_INET, std::string(address).c_str(), &parsed) != 1) return false;
  // The table is built in host byte order, so the parsed address is brought into it too.
  const uint32_t value = ntohl(parsed.s_addr);
  for (const Range& range : kReserved) {
    const uint32_t mask = ~uint32_t{0} << (32 - range.prefixLength);
    if ((value & mask) == range.first) return true;
  }
  return false;
}

}  // namespace yoriba
