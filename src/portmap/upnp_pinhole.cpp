/*
 * Opens, renews and deletes one hole in a router's IPv6 firewall through miniupnpc. Open does the
 * search, the choice of gateway and the request in turn, and makes an object only once the router
 * has agreed, so an existing object holds a control URL and the id the router gave. Renew and
 * Close send that id back. A failure in Open is reported and gives null, while Renew and Close
 * throw.
 */
#include "portmap/upnp_pinhole.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include "portmap/upnp_discovery.h"

namespace yoriba {

// The router's firewall control, as the library found it.
struct UpnpPinhole::Control {
  UPNPUrls urls{};
  IGDdatas data{};
  // Frees the library's strings on each early return of Open as well; urls starts zeroed, so there
  // is nothing to free where the library filled nothing in.
  ~Control() { FreeUPNPUrls(&urls); }
};

std::unique_ptr<UpnpPinhole> UpnpPinhole::Open(const std::string& address, uint16_t port,
                                               std::chrono::seconds lease, std::chrono::milliseconds wait,
                                               const PortmapReport& report) {
  int error = 0;
  // The 1 makes the library search over IPv6; the 2 is the multicast TTL.
  UPNPDev* devices = upnpDiscoverDevice(kGatewaySearch, static_cast<int>(wait.count()), nullptr, nullptr,
                                        UPNP_LOCAL_PORT_ANY, 1, 2, &error);
  if (devices == nullptr) {
    report(error == UPNPDISCOVER_SUCCESS ? "UPnP: no router answered over IPv6"
                                         : "UPnP: discovery over IPv6 failed: " + UpnpErrorWords(error));
    return nullptr;
  }
  auto control = std::make_unique<Control>();
  char lan[64] = {};
  const IgdAnswer answer = GetValidIgd(devices, control->urls, control->data, lan, sizeof lan);
  freeUPNPDevlist(devices);
  // kReservedOrNotConnected passes: it concerns the IPv4 side, which the hole does not use.
  if (answer == IgdAnswer::kNone || answer == IgdAnswer::kNotIgd) {
    report("UPnP: no gateway answered over IPv6");
    return nullptr;
  }
  if (control->urls.controlURL_6FC == nullptr || control->urls.controlURL_6FC[0] == '\0') {
    report("UPnP: the router offers no IPv6 firewall control (WANIPv6FirewallControl)");
    return nullptr;
  }
  const std::string portText = std::to_string(port);
  const std::string endpoint = "[" + address + "]:" + portText;
  const std::string leaseText = std::to_string(lease.count());
  char id[16] = {};
  // Remote port "0" is the wildcard and "6" is the IP protocol number of TCP. The library writes
  // the router's id for the hole into id.
  const int result = UPNP_AddPinhole(control->urls.controlURL_6FC, control->data.IPv6FC.servicetype, "", "0",
                                     address.c_str(), portText.c_str(), "6", leaseText.c_str(), id);
  if (result != UPNPCOMMAND_SUCCESS) {
    report("UPnP: the router refused to open its IPv6 firewall for " + endpoint + ": " + UpnpErrorWords(result));
    return nullptr;
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<UpnpPinhole>(new UpnpPinhole(std::move(control), id, endpoint));
}

UpnpPinhole::UpnpPinhole(std::unique_ptr<Control> control, std::string id, std::string endpoint)
    : control_(std::move(control)), id_(std::move(id)), endpoint_(std::move(endpoint)) {}

// Defined here because deleting Control needs its full definition, which the header does not have.
UpnpPinhole::~UpnpPinhole() = default;

void UpnpPinhole::Renew(std::chrono::seconds lease) {
  const std::string leaseText = std::to_string(lease.count());
  const int result = UPNP_UpdatePinhole(control_->urls.controlURL_6FC, control_->data.IPv6FC.servicetype,
                                        id_.c_str(), leaseText.c_str());
  if (result != UPNPCOMMAND_SUCCESS) throw RouterError(UpnpErrorWords(result));
}

void UpnpPinhole::Close() {
  const int result =
      UPNP_DeletePinhole(control_->urls.controlURL_6FC, control_->data.IPv6FC.servicetype, id_.c_str());
  if (result != UPNPCOMMAND_SUCCESS) throw RouterError(UpnpErrorWords(result));
}

}  // namespace yoriba
