#pragma once

// What the UPnP router and the IPv6 pinhole share: the search for an
// Internet Gateway Device and the words of its errors. Inside
// src/portmap only.

#include <miniupnpc/miniupnpc.h>

#include <string>

namespace yoriba {

// The first version of the gateway device, which later versions answer too.
inline constexpr const char* kGatewaySearch = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";

// What UPNP_GetValidIGD said, the same whichever library version said it.
enum class IgdAnswer { kNone, kConnected, kReservedOrNotConnected, kNotIgd };

IgdAnswer GetValidIgd(UPNPDev* devices, UPNPUrls& urls, IGDdatas& data, char* lan, int lanSize);

// "UPnP error 606 (Action not authorized)".
std::string UpnpErrorWords(int code);

}  // namespace yoriba
