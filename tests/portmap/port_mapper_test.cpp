// The port mapper itself, run inside the fake home network's LAN: renewal
// before the lease ends, removal on stop, and a stop before the router has
// answered, which must leave nothing mapped; behind a reserved outside
// address, the global IPv6 address offered and the IPv6 firewall opened,
// renewed and closed.

#include "portmap/port_mapper.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "router_rig.h"
#include "support/bounded_wait.h"

namespace yoriba {
namespace {

using namespace test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// What a mapper reported, kept for the test thread.
class Reports {
 public:
  PortMapper::Callbacks Callbacks() {
    return {[this](std::string message) {
              std::lock_guard lock(lock_);
              messages_.push_back(std::move(message));
            },
            [this](std::string address) {
              std::lock_guard lock(lock_);
              outside_.push_back(std::move(address));
            }};
  }
  std::vector<std::string> Messages() {
    std::lock_guard lock(lock_);
    return messages_;
  }
  std::vector<std::string> Outside() {
    std::lock_guard lock(lock_);
    return outside_;
  }
  int Holding(const std::string& text) {
    int count = 0;
    for (const std::string& message : Messages()) count += message.find(text) != std::string::npos;
    return count;
  }
  std::string All() {
    std::string all;
    for (const std::string& message : Messages()) all += message + "\n";
    return all;
  }

 private:
  std::mutex lock_;  // guards messages_ and outside_
  std::vector<std::string> messages_;
  std::vector<std::string> outside_;
};

struct RenewalCase {
  const char* name;
  RouterRig::Kind kind;
  const char* protocol;
};

TEST(PortMapperTest, RenewsBeforeTheLeaseEndsAndRemovesOnStop) {
  const RenewalCase cases[] = {
      {"UPnP router", RouterRig::Kind::kUpnp, "UPnP"},
      {"NAT-PMP-only router", RouterRig::Kind::kNatPmp, "NAT-PMP"},
  };
  for (const RenewalCase& c : cases) {
    SCOPED_TRACE(c.name);
    RouterRig rig(c.kind);
    ASSERT_EQ(rig.Failure(), "") << "the router rig could not be set up";
    InNamespace lan(rig.Lan());
    const uint16_t port = FreePort();
    const std::string forwarding = "dport " + std::to_string(port) + " dnat ip to " + kLanAddress;
    Reports reports;
    {
      // A 3 s lease is renewed every second.
      PortMapper mapper(port, reports.Callbacks(), {seconds(3), milliseconds(2000)});
      ASSERT_TRUE(WaitUntil([&] { return reports.Holding(": renewed ") >= 2; }, milliseconds(10000)))
          << reports.All();
      EXPECT_NE(rig.Forwardings().find(forwarding), std::string::npos) << rig.Forwardings();
    }
    const std::vector<std::string> messages = reports.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), std::string("PortMap: ") + c.protocol + ": removed " + kOutsideAddress + ":" +
                                   std::to_string(port));
    EXPECT_EQ(reports.Holding(": mapped "), 1) << reports.All();
    EXPECT_EQ(reports.Outside(), std::vector<std::string>{kOutsideAddress});
    EXPECT_EQ(rig.Forwardings().find(forwarding), std::string::npos) << rig.Forwardings();
  }
}

TEST(PortMapperTest, BehindAReservedAddressOffersTheGlobalIpv6AddressAndOpensTheFirewall) {
  RouterRig rig(RouterRig::Kind::kUpnpIpv6);
  ASSERT_EQ(rig.Failure(), "") << "the router rig could not be set up";
  InNamespace lan(rig.Lan());
  const uint16_t port = FreePort();
  // How nftables writes a rule that lets TCP in to the LAN's address at port.
  const std::string opening = "th dport " + std::to_string(port) + " @nh,192,128 0x20010db8007700000000000000000002";
  const std::string endpoint = std::string("[") + kLanIpv6Address + "]:" + std::to_string(port);
  Reports reports;
  {
    PortMapper mapper(port, reports.Callbacks(), {seconds(3), milliseconds(2000)});
    ASSERT_TRUE(WaitUntil([&] { return reports.Holding("renewed the IPv6 firewall opening") >= 1; },
                          milliseconds(10000)))
        << reports.All();
    EXPECT_NE(rig.Openings().find(opening), std::string::npos) << rig.Openings();
  }
  EXPECT_EQ(reports.Outside(), std::vector<std::string>{kLanIpv6Address});
  EXPECT_EQ(reports.Holding(std::string("PortMap: this machine has the global IPv6 address ") + kLanIpv6Address),
            1)
      << reports.All();
  EXPECT_EQ(reports.Holding("PortMap: UPnP: opened the IPv6 firewall for " + endpoint + " TCP, lease 3 s"), 1)
      << reports.All();
  EXPECT_EQ(reports.Holding(": mapped "), 1) << reports.All();  // the IPv4 mapping as always
  const std::vector<std::string> messages = reports.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "PortMap: UPnP: closed the IPv6 firewall for " + endpoint);
  EXPECT_EQ(rig.Openings().find(opening), std::string::npos) << rig.Openings();
}

TEST(PortMapperTest, StopBeforeTheRouterAnswersMapsNothing) {
  RouterRig rig(RouterRig::Kind::kUpnp);
  ASSERT_EQ(rig.Failure(), "") << "the router rig could not be set up";
  InNamespace lan(rig.Lan());
  const uint16_t port = FreePort();
  Reports reports;
  {
    PortMapper mapper(port, reports.Callbacks());
    mapper.Stop();
  }  // waits for the thread, which is still looking for the router
  EXPECT_EQ(reports.Holding("mapped"), 0) << reports.All();
  EXPECT_TRUE(reports.Outside().empty());
  EXPECT_EQ(rig.Forwardings().find("dport " + std::to_string(port)), std::string::npos) << rig.Forwardings();
}

}  // namespace
}  // namespace yoriba
