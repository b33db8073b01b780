// yoriba-host --upnp on a fake home network: a router that maps, one that
// refuses, none at all, one that speaks NAT-PMP only and one whose outside
// address is reserved but lets IPv6 in through a pinhole. The room works in
// every case; the debug lines say what the router did, in order.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "router_rig.h"
#include "support/test_client.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

using namespace test;
using std::chrono::milliseconds;

const std::string kHello = "hello from outside";

std::string Text(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The last token the host published on an Address: line.
std::optional<TokenTarget> PublishedTarget(const std::vector<std::string>& lines) {
  // Searches from the end because the host prints an Address: line early and another once it knows
  // an outside address; the later one is what a guest should use.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const size_t at = line->find(" Address:");
    // The 9 is the length of " Address:" with its leading space, so the token starts right after
    // the colon. The first hit from the end decides, even if its token cannot be read.
    if (at != std::string::npos) return ReadToken(line->substr(at + 9), TokenKeyFromEnvironment());
  }
  return std::nullopt;
}

// A guest that joins from namespace at address:port and sees its own chat
// line come back from the room.
void ChatFrom(const std::string& ns, const std::string& address, uint16_t port) {
  // Held in an optional so that the client can be built inside the namespace scope and still be
  // used after it. A socket stays in the network namespace where it was created, so the later
  // reads and writes need no switch.
  std::optional<TestClient> guest;
  {
    InNamespace inside(ns);
    guest.emplace(address.c_str(), port);
  }
  guest->SendLine("guest");
  guest->SendLine(kHello);
  // Other lines from the room may come first and are skipped. The 5000 ms limit applies to each
  // read, not to the whole wait.
  for (;;) {
    const std::optional<std::string> line = guest->ReadLine(milliseconds(5000));
    ASSERT_TRUE(line) << "the room did not relay the chat line to " << address;
    if (line->find(kHello) != std::string::npos) return;
  }
}

class HostProgramTest : public testing::Test {
 protected:
  // The rig and yoriba-host --upnp in its LAN; false (with a failure) when
  // the rig cannot be made.
  void Start(RouterRig::Kind kind) {
    rig.emplace(kind);
    ASSERT_EQ(rig->Failure(), "") << "the router rig could not be set up";
    // Port numbers are separate per network namespace, so the free port has to be looked up in the
    // LAN one, where the host will listen. The host is started in the same scope to inherit that
    // namespace.
    InNamespace lan(rig->Lan());
    port = FreePort();
    host.emplace(std::vector<std::string>{"--port", std::to_string(port), "--upnp"});
  }

  void ExpectInOrder(const std::vector<std::string>& texts) {
    std::string missing;
    // The condition runs before the message is built, so missing is already filled in when it is
    // printed. A failure here does not end the test.
    EXPECT_TRUE(InOrder(host->Lines(), texts, &missing))
        << "missing or out of order: " << missing << "\n" << Text(host->Lines());
  }

  // The full line logged for a successful mapping. The outside and LAN ports are the same number:
  // with port 5000, both addresses end in :5000.
  std::string Mapped(const char* protocol) const {
    return std::string("PortMap: ") + protocol + ": mapped " + kOutsideAddress + ":" + std::to_string(port) +
           " -> " + kLanAddress + ":" + std::to_string(port) + " TCP, lease 3600 s";
  }
  // The piece of a destination NAT rule that sends the port to the LAN machine, in nftables
  // wording; tests look for it in the rig's Forwardings().
  std::string Forwarding() const {
    return "dport " + std::to_string(port) + " dnat ip to " + kLanAddress + ":" + std::to_string(port);
  }

  // The room stops on SIGTERM and the router forgets the port.
  void StopAndExpectClosed(const char* protocol) {
    host->Terminate();
    // Waiting for the exit comes before the checks, since the removal is logged and the rule
    // dropped during shutdown.
    EXPECT_EQ(host->WaitForExit(), 0);
    // Starting from the mapped line makes the removal count only if it follows the mapping.
    ExpectInOrder({Mapped(protocol), std::string("PortMap: ") + protocol + ": removed " + kOutsideAddress +
                                         ":" + std::to_string(port)});
    EXPECT_EQ(rig->Forwardings().find(Forwarding()), std::string::npos) << rig->Forwardings();
    EXPECT_TRUE(ClosedFrom(rig->Wan(), kOutsideAddress, port));
  }

  // Members are destroyed in reverse order, so the host goes before the rig whose network it runs
  // in.
  std::optional<RouterRig> rig;
  // Set by Start; Mapped and Forwarding build their text from it, so they are meaningful only
  // afterwards.
  uint16_t port = 0;
  std::optional<HostProgram> host;
};

TEST_F(HostProgramTest, UpnpRouterMapsThePortForAGuestOutside) {
  Start(RouterRig::Kind::kUpnp);
  // The mapped line is the last one expected below, so once it has arrived the earlier ones can be
  // checked without waiting.
  ASSERT_TRUE(host->WaitForLine(Mapped("UPnP"))) << Text(host->Lines());
  const std::string token = MakeToken(kOutsideAddress, port, TokenKeyFromEnvironment());
  // Two Address: lines are expected: one before the router is asked, matched only by its YR start,
  // and one holding the exact token for the outside address.
  ExpectInOrder({" Machine:", " SocketVer:", " Address:YR",
                 "PortMap: asking the router to open port " + std::to_string(port),
                 "PortMap: UPnP: router found at http://192.168.77.1:",
                 std::string("PortMap: LAN address ") + kLanAddress + ":" + std::to_string(port),
                 std::string("PortMap: outside address ") + kOutsideAddress,
                 // The rig's outside address is a reserved one, as behind a second NAT.
                 "PortMap: WARNING: the router's outside address 203.0.113.1 is private or reserved",
                 " Address:" + token, Mapped("UPnP")});
  EXPECT_NE(rig->Forwardings().find(Forwarding()), std::string::npos) << rig->Forwardings();

  const std::optional<TokenTarget> target = PublishedTarget(host->Lines());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->host, kOutsideAddress);
  // The guest connects to what the token decodes to rather than to the constants, which shows that
  // the published token alone is enough to get in.
  ChatFrom(rig->Wan(), target->host, static_cast<uint16_t>(target->port));
  StopAndExpectClosed("UPnP");
}

TEST_F(HostProgramTest, BehindAReservedAddressAGuestOutsideGetsInOverIpv6) {
  Start(RouterRig::Kind::kUpnpIpv6);
  // An IPv6 address has colons of its own, so brackets set it off from the port.
  const std::string endpoint = std::string("[") + kLanIpv6Address + "]:" + std::to_string(port);
  ASSERT_TRUE(host->WaitForLine("PortMap: UPnP: opened the IPv6 firewall for " + endpoint)) << Text(host->Lines());
  const std::string token = MakeToken(kLanIpv6Address, port, TokenKeyFromEnvironment());
  ExpectInOrder({" Address:YR", std::string("PortMap: outside address ") + kOutsideAddress,
                 "PortMap: WARNING: the router's outside address 203.0.113.1 is private or reserved",
                 std::string("PortMap: this machine has the global IPv6 address ") + kLanIpv6Address,
                 " Address:" + token, "PortMap: UPnP: opened the IPv6 firewall for " + endpoint});

  const std::optional<TokenTarget> target = PublishedTarget(host->Lines());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->host, kLanIpv6Address);
  ChatFrom(rig->Wan(), target->host, static_cast<uint16_t>(target->port));

  // StopAndExpectClosed does not fit here: it expects a mapped line and a forwarding rule, while
  // this case opens the firewall without translating addresses. The check is therefore on the
  // closing line and on Openings().
  host->Terminate();
  EXPECT_EQ(host->WaitForExit(), 0);
  ExpectInOrder({"PortMap: UPnP: closed the IPv6 firewall for " + endpoint});
  EXPECT_EQ(rig->Openings().find("dport " + std::to_string(port)), std::string::npos) << rig->Openings();
}

TEST_F(HostProgramTest, NatPmpOnlyRouterMapsThePort) {
  Start(RouterRig::Kind::kNatPmp);
  ASSERT_TRUE(host->WaitForLine(Mapped("NAT-PMP"))) << Text(host->Lines());
  // The order shows the fallback: NAT-PMP gets its turn after UPnP has gone unanswered.
  ExpectInOrder({"PortMap: UPnP: no router answered", "PortMap: NAT-PMP: router found at 192.168.77.1",
                 std::string("PortMap: LAN address ") + kLanAddress,
                 std::string("PortMap: outside address ") + kOutsideAddress, " Address:YR",
                 Mapped("NAT-PMP")});
  const std::optional<TokenTarget> target = PublishedTarget(host->Lines());
  ASSERT_TRUE(target);
  ChatFrom(rig->Wan(), target->host, static_cast<uint16_t>(target->port));
  StopAndExpectClosed("NAT-PMP");
}

TEST_F(HostProgramTest, RefusingRouterGivesItsErrorAndTheRoomWorksOnTheLan) {
  Start(RouterRig::Kind::kRefusing);
  ASSERT_TRUE(host->WaitForLine("refused to map port")) << Text(host->Lines());
  ExpectInOrder({"PortMap: UPnP: router found at", std::string("PortMap: outside address ") + kOutsideAddress,
                 "PortMap: UPnP: the router refused to map port " + std::to_string(port) +
                     ": UPnP error 606"});
  // The refusal must leave no trace: no rule in the router and, further down, no way in from the
  // WAN side, while a guest on the LAN can still chat.
  EXPECT_EQ(rig->Forwardings().find(Forwarding()), std::string::npos) << rig->Forwardings();
  ChatFrom(rig->Lan(), kLanAddress, port);
  EXPECT_TRUE(ClosedFrom(rig->Wan(), kOutsideAddress, port));
  host->Terminate();
  EXPECT_EQ(host->WaitForExit(), 0);
}

TEST_F(HostProgramTest, SilentNetworkSaysNoRouterAndTheRoomWorksOnTheLan) {
  Start(RouterRig::Kind::kSilent);
  // This text matches only the closing summary. The lines for each protocol have its name after
  // "PortMap: ", as in "PortMap: UPnP: no router answered", so they cannot end the wait early.
  ASSERT_TRUE(host->WaitForLine("PortMap: no router answered")) << Text(host->Lines());
  ExpectInOrder({"PortMap: asking the router", "PortMap: UPnP: no router answered",
                 "PortMap: NAT-PMP: no router answered",
                 "PortMap: no router answered; port " + std::to_string(port) + " is not opened"});
  ChatFrom(rig->Lan(), kLanAddress, port);
  host->Terminate();
  EXPECT_EQ(host->WaitForExit(), 0);
  // Checked after the exit, when the output is complete, so a late mapping would be caught too.
  EXPECT_EQ(Text(host->Lines()).find("mapped"), std::string::npos);
}

}  // namespace
}  // namespace yoriba
