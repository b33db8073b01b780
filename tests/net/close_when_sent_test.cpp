// Ending a connection after what is queued for it: a guest turned away is
// told why before its connection closes, however much is still waiting.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "net/tcp_server.h"
#include "support/bounded_wait.h"
#include "support/test_client.h"

namespace yoriba {
namespace {

using test::TestClient;
using test::WaitUntil;

class CountingSession : public ConnectionSession {
 public:
  CountingSession(std::atomic<int>& steps, std::atomic<int>& disconnects, std::function<void()> step)
      : steps_(steps), disconnects_(disconnects), step_(std::move(step)) {}
  void Execute() override {
    ++steps_;
    step_();
  }
  void Disconnect() override { ++disconnects_; }

 private:
  std::atomic<int>& steps_;
  std::atomic<int>& disconnects_;
  const std::function<void()> step_;
};

TEST(CloseWhenSentTest, AConnectThatMakesNoSessionEndsTheConnectionAfterItsQueuedLines) {
  std::atomic<int> steps{0};
  std::atomic<int> disconnects{0};
  TcpServer* serverSeen = nullptr;
  TcpServer server([&](ServerConnection& connection) -> std::unique_ptr<ConnectionSession> {
    serverSeen->WriteLine(connection, "go away");
    return nullptr;
  });
  serverSeen = &server;
  server.SetPort(0);
  server.SwitchOn();

  TestClient client(server.BoundPort());
  client.SendRaw("a line that is never read\r\n");
  EXPECT_EQ(client.ReadRawLine(), "go away");
  int skipped = -1;
  EXPECT_TRUE(client.WaitClosed(test::kWait, &skipped));
  EXPECT_EQ(skipped, 0);
  EXPECT_TRUE(WaitUntil([&] { return server.ConnectionCount() == 0; }));
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(disconnects, 0);
}

// More than the socket buffers hold is still queued when the read step
// ends the connection: it all arrives, then the close; nothing written
// after the end goes out, and the connection departs as usual.
TEST(CloseWhenSentTest, AReadStepThatEndsTheConnectionLetsItsQueueGoOutFirst) {
  constexpr int kLines = 64;
  const std::string big(16000, 'q');
  std::atomic<int> steps{0};
  std::atomic<int> disconnects{0};
  TcpServer* serverSeen = nullptr;
  TcpServer server([&](ServerConnection& connection) -> std::unique_ptr<ConnectionSession> {
    return std::make_unique<CountingSession>(steps, disconnects, [&, &connection = connection] {
      std::string line;
      if (!connection.ReadLine(line)) {
        connection.Close();
        return;
      }
      for (int i = 0; i < kLines; ++i) serverSeen->WriteLine(connection, std::to_string(i) + big);
      serverSeen->CloseWhenSent(connection);
      serverSeen->WriteLine(connection, "after the end");
    });
  });
  serverSeen = &server;
  server.SetPort(0);
  server.SwitchOn();

  TestClient client(server.BoundPort(), 4096);
  client.SendRaw("end me\r\nnever read\r\n");
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(client.ReadRawLine(), std::to_string(i) + big) << i;
  int skipped = -1;
  EXPECT_TRUE(client.WaitClosed(test::kWait, &skipped));
  EXPECT_EQ(skipped, 0);
  EXPECT_TRUE(WaitUntil([&] { return server.ConnectionCount() == 0; }));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(disconnects, 1);
}

}  // namespace
}  // namespace yoriba
