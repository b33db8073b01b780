#pragma once

#include <chrono>
#include <memory>

#include "portmap/router.h"

namespace yoriba {

// Asks the local network for a UPnP Internet Gateway Device, waiting up to
// wait for answers. Nothing when none answers; report hears what was found.
std::unique_ptr<Router> FindUpnpRouter(std::chrono::milliseconds wait, const PortmapReport& report);

}  // namespace yoriba
