#pragma once

// What came of asking the home router, for the person hosting: the port
// mapped, refused, no router found, no outside address given, or an
// outside address that the internet cannot reach (a reserved one, behind
// the provider's NAT).

#include <cstdint>
#include <string>

namespace yoriba {

struct PortmapOutcome {
  enum class Result { kMapped, kRefused, kNoRouter, kNoOutsideAddress, kReservedAddress };
  Result result;
  uint16_t port = 0;    // the port asked for
  std::string address;  // kMapped: the outside address guests use; kReservedAddress: the router's
};

}  // namespace yoriba
