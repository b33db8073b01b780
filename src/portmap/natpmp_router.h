#pragma once

#include <chrono>
#include <memory>

#include "portmap/router.h"

namespace yoriba {

// Asks the default gateway for its outside address by NAT-PMP, waiting up
// to wait for the answer. Nothing when it does not answer; report hears
// what was found.
std::unique_ptr<Router> FindNatPmpRouter(std::chrono::milliseconds wait, const PortmapReport& report);

}  // namespace yoriba
