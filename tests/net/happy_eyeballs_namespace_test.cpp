// The guest's connection to a name with an IPv6 and an IPv4 address, in a
// network namespace of its own (dual_stack_rig.sh): with both answering it
// takes IPv6; with IPv6 dropping every packet it still gets in over IPv4.
// The room is the real listener, which tells which address was reached.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/tcp_server.h"
#include "router_rig.h"
#include "support/bounded_wait.h"

namespace yoriba {
namespace {

// Runs a shell command; its exit status and everything it wrote.
int Run(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t size = 0;
  while ((size = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output != nullptr) output->append(buffer, size);
  }
  return pclose(pipe);
}

class DualStackRig {
 public:
  DualStackRig() : id_(std::to_string(getpid()) + std::to_string(made_++)) {
    std::string output;
    if (Run(Script("up"), &output) != 0) failure_ = output.empty() ? "dual_stack_rig.sh up failed" : output;
  }
  ~DualStackRig() { Run(Script("down"), nullptr); }
  DualStackRig(const DualStackRig&) = delete;
  DualStackRig& operator=(const DualStackRig&) = delete;

  const std::string& Failure() const { return failure_; }
  std::string Name() const { return "yoriba-dual-" + id_; }
  bool DropIpv6() { return Run(Script("drop-ipv6"), nullptr) == 0; }

  // Connects to room.test:port as the guest does, from inside; the probe's
  // output.
  std::string Connect(uint16_t port) {
    std::string output;
    Run("ip netns exec " + Name() + " " YORIBA_CONNECT_PROBE " room.test " + std::to_string(port), &output);
    return output;
  }

 private:
  std::string Script(const char* action) const { return std::string(YORIBA_DUAL_STACK_RIG " ") + action + " " + id_; }

  static inline std::atomic<int> made_{0};
  const std::string id_;
  std::string failure_;
};

class ReachedAddresses {
 public:
  void Add(std::string address) {
    std::lock_guard lock(lock_);
    addresses_.push_back(std::move(address));
  }
  std::vector<std::string> All() {
    std::lock_guard lock(lock_);
    return addresses_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> addresses_;
};

// Takes nothing: each connection only tells the address it reached.
class Idle : public ConnectionSession {
 public:
  explicit Idle(ServerConnection& connection) : connection_(connection) {}
  void Execute() override {
    std::string line;
    if (!connection_.ReadLine(line)) connection_.Close();
  }
  void Disconnect() override {}

 private:
  ServerConnection& connection_;
};

class HappyEyeballsNamespaceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig.Failure(), "") << "the dual-stack rig could not be set up";
    server = std::make_unique<TcpServer>([this](ServerConnection& connection) {
      reached.Add(connection.LocalAddress());
      return std::make_unique<Idle>(connection);
    });
    test::InNamespace inside(rig.Name());
    server->SwitchOn();  // every address of the namespace
  }
  void TearDown() override { server.reset(); }

  // Connects and gives the one address the room saw reached.
  std::string ConnectAndSeeWhere() {
    const std::string probe = rig.Connect(server->BoundPort());
    EXPECT_EQ(probe.rfind("connected in ", 0), 0u) << probe;
    std::cout << "room.test: " << probe;
    EXPECT_TRUE(test::WaitUntil([this] { return !reached.All().empty(); }));
    const std::vector<std::string> all = reached.All();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? "" : all.front();
  }

  DualStackRig rig;
  ReachedAddresses reached;
  std::unique_ptr<TcpServer> server;
};

TEST_F(HappyEyeballsNamespaceTest, BothAnsweringTheGuestTakesIpv6) {
  EXPECT_EQ(ConnectAndSeeWhere(), "2001:db8:24::1");
}

TEST_F(HappyEyeballsNamespaceTest, Ipv6DroppingTheGuestGetsInOverIpv4) {
  ASSERT_TRUE(rig.DropIpv6());
  EXPECT_EQ(ConnectAndSeeWhere(), "192.0.2.24");
}

}  // namespace
}  // namespace yoriba
