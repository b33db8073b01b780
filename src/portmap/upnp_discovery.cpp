#include "portmap/upnp_discovery.h"

#include <miniupnpc/upnperrors.h>

namespace yoriba {

// The library's version 18 added the outside address to UPNP_GetValidIGD
// and split its answer "not connected" into "reserved outside address"
// and "not connected"; both still mean an IGD that may map.
IgdAnswer GetValidIgd(UPNPDev* devices, UPNPUrls& urls, IGDdatas& data, char* lan, int lanSize) {
#if MINIUPNPC_API_VERSION >= 18
  char outside[64] = {};
  switch (UPNP_GetValidIGD(devices, &urls, &data, lan, lanSize, outside, sizeof outside)) {
    case 1: return IgdAnswer::kConnected;
    case 2:
    case 3: return IgdAnswer::kReservedOrNotConnected;
    case 4: return IgdAnswer::kNotIgd;
    default: return IgdAnswer::kNone;
  }
#else
  switch (UPNP_GetValidIGD(devices, &urls, &data, lan, lanSize)) {
    case 1: return IgdAnswer::kConnected;
    case 2: return IgdAnswer::kReservedOrNotConnected;
    case 3: return IgdAnswer::kNotIgd;
    default: return IgdAnswer::kNone;
  }
#endif
}

std::string UpnpErrorWords(int code) {
  const char* words = strupnperror(code);
  return "UPnP error " + std::to_string(code) + " (" + (words ? words : "unknown error") + ")";
}

}  // namespace yoriba
