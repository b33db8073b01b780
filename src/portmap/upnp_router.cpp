/*
 * Finds a UPnP gateway over IPv4 and wraps it as a Router whose calls each send one request
 * through miniupnpc. FindUpnpRouter searches, sorts the answer and reports it; on success the URLs
 * and service data the library filled in move into a UpnpRouter, which frees them at its end. A
 * failed search gives null, whereas a failed request on a found router throws RouterError with the
 * library's words for the code.
 */
#include "portmap/upnp_router.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <string>

#include "portmap/upnp_discovery.h"

namespace yoriba {
namespace {

constexpr const char* kDescription = "Yoriba";

class UpnpRouter : public Router {
 public:
  // Takes over the strings behind urls: the struct is copied with its pointers, so the caller must
  // not free its own copy afterwards.
  UpnpRouter(const UPNPUrls& urls, const IGDdatas& data, std::string lanAddress)
      : urls_(urls), data_(data), lanAddress_(std::move(lanAddress)) {}
  ~UpnpRouter() override { FreeUPNPUrls(&urls_); }
  // A copy would share those pointers, and both destructors would free them.
  UpnpRouter(const UpnpRouter&) = delete;
  UpnpRouter& operator=(const UpnpRouter&) = delete;

  const char* Protocol() const override { return "UPnP"; }
  std::string LanAddress() const override { return lanAddress_; }

  std::string OutsideAddress() override {
    char address[64] = {};
    const int result = UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, address);
    if (result != UPNPCOMMAND_SUCCESS) throw RouterError(UpnpErrorWords(result));
    // A router may report success and still leave the address empty, so that counts as a failure
    // too.
    if (address[0] == '\0') throw RouterError("the router gave no outside address");
    return address;
  }

  // The answer to this request carries neither port nor lease, so the granted mapping repeats what
  // was asked for.
  GrantedMapping Map(uint16_t port, std::chrono::seconds lease) override {
    const std::string portText = std::to_string(port);
    const std::string leaseText = std::to_string(lease.count());
    const int result = UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, portText.c_str(),
                                           portText.c_str(), lanAddress_.c_str(), kDescription, "TCP",
                                           nullptr, leaseText.c_str());
    if (result != UPNPCOMMAND_SUCCESS) throw RouterError(UpnpErrorWords(result));
    return {port, lease};
  }

  // UPnP identifies a mapping by its outside port and protocol, so the inside port is not needed.
  void Unmap(uint16_t, uint16_t outsidePort) override {
    const std::string portText = std::to_string(outsidePort);
    const int result =
        UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, portText.c_str(), "TCP", nullptr);
    if (result != UPNPCOMMAND_SUCCESS) throw RouterError(UpnpErrorWords(result));
  }

 private:
  UPNPUrls urls_;
  IGDdatas data_;
  const std::string lanAddress_;
};

}  // namespace

std::unique_ptr<Router> FindUpnpRouter(std::chrono::milliseconds wait, const PortmapReport& report) {
  // One search, for the first version of the gateway device, which later
  // versions answer too: the library's own round asks for four kinds one
  // after the other, each with the whole wait, 8 s when nobody answers.
  int error = 0;
  // The 0 keeps this search on IPv4; the 2 is the multicast TTL.
  UPNPDev* devices = upnpDiscoverDevice(kGatewaySearch, static_cast<int>(wait.count()), nullptr, nullptr,
                                        UPNP_LOCAL_PORT_ANY, 0, 2, &error);
  if (devices == nullptr) {
    report(error == UPNPDISCOVER_SUCCESS ? "UPnP: no router answered"
                                         : "UPnP: discovery failed: " + UpnpErrorWords(error));
    return nullptr;
  }
  // Zeroed so that FreeUPNPUrls and the check of rootdescURL below work even when the library
  // fills nothing in.
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = {};
  const IgdAnswer answer = GetValidIgd(devices, urls, data, lan, sizeof lan);
  // The device list is no longer needed: urls and data hold their own copies.
  freeUPNPDevlist(devices);

  switch (answer) {
    case IgdAnswer::kNone:
      FreeUPNPUrls(&urls);
      report("UPnP: no router answered");
      return nullptr;
    case IgdAnswer::kNotIgd:
      // The message reads rootdescURL, so it must be built before the strings are freed.
      report("UPnP: a device answered at " + std::string(urls.rootdescURL ? urls.rootdescURL : "?") +
             " but it is no internet gateway");
      FreeUPNPUrls(&urls);
      return nullptr;
    case IgdAnswer::kConnected:
      report("UPnP: router found at " + std::string(urls.rootdescURL));
      break;
    case IgdAnswer::kReservedOrNotConnected:
      report("UPnP: router found at " + std::string(urls.rootdescURL) +
             "; it says it is not connected or its outside address is reserved");
      break;
  }
  // From here the router owns the strings in urls, which is why this path does not free them.
  return std::make_unique<UpnpRouter>(urls, data, lan);
}

}  // namespace yoriba
