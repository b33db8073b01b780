#include "net/tcp_server.h"
#include "net/connection_ceiling.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/socket_layer.h"
#include "support/bounded_wait.h"
#include "support/test_client.h"

namespace yoriba {
namespace {

using std::chrono::milliseconds;
using test::kWait;
using test::ConnectRefused;
using test::TestClient;
using test::WaitUntil;
using Clock = std::chrono::steady_clock;

// What the connection events saw, in order, across threads.
class EventLog {
 public:
  void Add(std::string event) {
    std::lock_guard lock(lock_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  // Waits until at least count events are logged; false after the wait.
  bool WaitForCount(size_t count, milliseconds wait = kWait) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, wait, [&] { return events_.size() >= count; });
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// The three connection events as functions: the connect event runs
// onConnect and makes a session that runs the other two.
struct Events {
  std::function<void(ServerConnection&)> onConnect;
  std::function<void(ServerConnection&)> onExecute;  // one read step
  std::function<void(ServerConnection&)> onDisconnect;
};

class EventSession : public ConnectionSession {
 public:
  EventSession(std::shared_ptr<const Events> events, ServerConnection& connection)
      : events_(std::move(events)), connection_(connection) {}
  void Execute() override { events_->onExecute(connection_); }
  void Disconnect() override { events_->onDisconnect(connection_); }

 private:
  const std::shared_ptr<const Events> events_;
  ServerConnection& connection_;
};

TcpServer::Connect ConnectWith(Events events) {
  auto shared = std::make_shared<const Events>(std::move(events));
  return [shared](ServerConnection& connection) {
    shared->onConnect(connection);
    return std::make_unique<EventSession>(shared, connection);
  };
}

TcpServer::Connect IgnoringEverything() {
  return ConnectWith({[](ServerConnection&) {}, [](ServerConnection&) {}, [](ServerConnection&) {}});
}

// A read step as the room does it: one line, closing the connection when
// the read fails.
void ReadStep(ServerConnection& connection, EventLog& log) {
  std::string line;
  if (connection.ReadLine(line)) {
    log.Add("line:" + line);
  } else {
    log.Add("read failed");
    connection.Close();
  }
}

class TcpServerTest : public testing::Test {
 protected:
  // Switches on at a port of the system's choice with the given events and
  // limits; missing events log their names (onExecute does a read step).
  void SwitchOn(Events events = {}, const RoomLimits& limits = TcpServer::QueueLimitsOnly()) {
    if (!events.onConnect) events.onConnect = [this](ServerConnection&) { log.Add("connect"); };
    if (!events.onExecute) events.onExecute = [this](ServerConnection& c) { ReadStep(c, log); };
    if (!events.onDisconnect) events.onDisconnect = [this](ServerConnection&) { log.Add("disconnect"); };
    server = std::make_unique<TcpServer>(ConnectWith(std::move(events)), serverEvents, limits);
    server->SetPort(0);
    server->SwitchOn();
    ASSERT_TRUE(server->Active());
    port = server->BoundPort();
    ASSERT_NE(port, 0);
  }

  bool WaitForNoConnections() {
    return WaitUntil([this] { return server->ConnectionCount() == 0; });
  }

  EventLog log;
  TcpServer::Events serverEvents;  // before SwitchOn
  std::unique_ptr<TcpServer> server;
  uint16_t port = 0;
};

TEST_F(TcpServerTest, RunsTheEventsOfAConnectionInTheirOrder) {
  SwitchOn({[this](ServerConnection& c) {
              log.Add("connect, listed: " + std::to_string(server->ConnectionCount()) +
                      ", local " + c.LocalAddress());
            },
            {},
            [this](ServerConnection& c) {
              log.Add(std::string("disconnect, listed: ") + std::to_string(server->ConnectionCount()) +
                      (c.Open() ? ", open" : ", closed"));
            }});
  {
    TestClient client(port);
    client.SendRaw("first\r\nsecond\n");
    ASSERT_TRUE(log.WaitForCount(3));
  }
  ASSERT_TRUE(WaitForNoConnections());
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect, listed: 1, local 127.0.0.1",
                                                    "line:first", "line:second", "read failed",
                                                    "disconnect, listed: 1, closed"}));
}

TEST_F(TcpServerTest, AnErrorInConnectEndsTheThreadAtOnce) {
  SwitchOn({[](ServerConnection&) { throw std::runtime_error("refused"); }, {}, {}});
  TestClient client(port);
  EXPECT_TRUE(client.WaitClosed());
  ASSERT_TRUE(WaitForNoConnections());
  EXPECT_TRUE(log.Events().empty());  // no read step, no disconnect
}

TEST_F(TcpServerTest, AnErrorInAReadStepClosesTheConnection) {
  SwitchOn({{}, [](ServerConnection&) { throw std::runtime_error("broken handler"); }, {}});
  TestClient client(port);
  EXPECT_TRUE(client.WaitClosed());
  ASSERT_TRUE(WaitForNoConnections());
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect", "disconnect"}));
}

TEST_F(TcpServerTest, StopLeavesTheLoopAfterTheReadStepWithoutClosing) {
  SwitchOn({{},
            [this](ServerConnection& c) {
              ReadStep(c, log);
              c.Stop();
              c.Stop();
            },
            [this](ServerConnection& c) { log.Add(c.Open() ? "disconnect, open" : "disconnect, closed"); }});
  TestClient client(port);
  client.SendRaw("only\r\nnever read\r\n");
  EXPECT_TRUE(client.WaitClosed());  // closed only when released
  ASSERT_TRUE(WaitForNoConnections());
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect", "line:only", "disconnect, open"}));
}

TEST_F(TcpServerTest, CutsLinesAtLfWithinTheLimit) {
  const std::string longest(16384, 'A');
  struct Case {
    const char* name;
    std::string sent;
    std::string logged;
  };
  const Case cases[] = {
      {"cr lf", "abc\r\n", "line:abc"},
      {"bare lf", "abc\n", "line:abc"},
      {"cr cr lf keeps one cr", "abc\r\r\n", "line:abc\r"},
      {"cr inside stays", "a\rb\r\n", "line:a\rb"},
      {"empty line", "\r\n", "line:"},
      {"16384 bytes with the cr", longest.substr(1) + "\r\n", "line:" + longest.substr(1)},
      {"16384 bytes without cr", longest + "\n", "line:" + longest},
      {"16385 bytes with the cr", longest + "\r\n", "read failed"},
      {"16385 bytes without cr", longest + "A\n", "read failed"},
      {"16385 bytes and no lf", longest + "A", "read failed"},
  };
  SwitchOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = log.Events().size();
    {
      TestClient client(port);
      client.SendRaw(c.sent);
      ASSERT_TRUE(log.WaitForCount(before + 2));
      EXPECT_EQ(log.Events()[before + 1], c.logged);
    }
    ASSERT_TRUE(WaitForNoConnections());
  }
}

TEST_F(TcpServerTest, ReadsLinesThatArriveInPieces) {
  SwitchOn();
  TestClient client(port);
  client.SendRaw("hel");
  std::this_thread::sleep_for(milliseconds(50));
  client.SendRaw("lo\r");
  std::this_thread::sleep_for(milliseconds(50));
  client.SendRaw("\nnext\r\n");
  ASSERT_TRUE(log.WaitForCount(3));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect", "line:hello", "line:next"}));
}

TEST_F(TcpServerTest, WritesWholeLinesToOneOrEveryConnection) {
  SwitchOn({[this](ServerConnection& c) {
              server->WriteLine(c, "welcome");
              log.Add("connect");
            },
            {},
            {}});
  TestClient first(port);
  EXPECT_EQ(first.ReadRawLine(), "welcome");
  TestClient second(port);
  EXPECT_EQ(second.ReadRawLine(), "welcome");
  ASSERT_TRUE(log.WaitForCount(2));

  server->WriteLineToAll("to all");
  server->WriteLineToAll("");
  for (TestClient* client : {&first, &second}) {
    std::string bytes;
    char chunk[64];
    const auto deadline = Clock::now() + kWait;
    while (bytes.size() < 10 && Clock::now() < deadline) {
      pollfd readable{client->Fd(), POLLIN, 0};
      if (poll(&readable, 1, 50) != 1) continue;
      const ssize_t got = recv(client->Fd(), chunk, sizeof chunk, 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    EXPECT_EQ(bytes, "to all\r\n\r\n");
  }
}

// Lines written to every connection from many threads at once: every
// connection gets every line once and all of them in one and the same order,
// each thread's lines in the order of its calls, and a line the same thread
// then writes to one connection never overtakes it.
TEST_F(TcpServerTest, ConcurrentWritesToAllKeepOneOrderOnEveryConnection) {
  std::atomic<ServerConnection*> first{nullptr};
  SwitchOn({[&](ServerConnection& c) {
              ServerConnection* none = nullptr;
              first.compare_exchange_strong(none, &c);
              log.Add("connect");
            },
            {},
            {}});
  std::vector<std::unique_ptr<TestClient>> clients;
  for (size_t i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<TestClient>(port));
    ASSERT_TRUE(log.WaitForCount(i + 1));  // the first client is the first connection
  }

  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  // Long enough that the lines to all fill many of the log's blocks.
  const auto lineOf = [](int t, int i) { return std::to_string(t) + " " + std::to_string(i) + std::string(400, '.'); };
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = lineOf(t, i);
        server->WriteLineToAll(line);
        server->WriteLine(*first.load(), "after " + line);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  constexpr size_t kAll = kThreads * kLines;
  std::vector<std::string> orders[3];
  for (size_t c = 0; c < clients.size(); ++c) {
    const size_t expected = c == 0 ? 2 * kAll : kAll;
    std::set<std::string> written;  // "t i" lines this client has received
    std::vector<int> next(kThreads, 0);
    for (size_t n = 0; n < expected; ++n) {
      const std::optional<std::string> line = clients[c]->ReadRawLine();
      ASSERT_TRUE(line) << "client " << c << " after " << n << " lines";
      if (line->starts_with("after ")) {
        EXPECT_TRUE(written.count(line->substr(6))) << *line << " came before its line";
        continue;
      }
      const int thread = std::stoi(*line);
      ASSERT_GE(thread, 0);
      ASSERT_LT(thread, kThreads);
      EXPECT_EQ(*line, lineOf(thread, next[thread]))
          << "client " << c << ": a line of thread " << thread << " out of order";
      ++next[thread];
      written.insert(*line);
      orders[c].push_back(*line);
    }
    EXPECT_EQ(orders[c].size(), kAll);
  }
  EXPECT_EQ(orders[1], orders[0]);
  EXPECT_EQ(orders[2], orders[0]);
}

TEST_F(TcpServerTest, WriteLineThrowsWhenTheConnectionIsClosed) {
  SwitchOn({[this](ServerConnection& c) {
              c.Close();
              try {
                server->WriteLine(c, "lost");
                log.Add("written");
              } catch (const SocketError& error) {
                log.Add(error.what());
              }
            },
            {},
            {}});
  TestClient client(port);
  ASSERT_TRUE(log.WaitForCount(1));
  EXPECT_EQ(log.Events()[0], "Socket Error # 32\nBroken pipe.");
}

// Writes line after line of 16000 bytes to every connection while the
// reader reads each one, until the stuck connection (which never reads) is
// ended or maxLines were written; returns the number written.
int WriteUntilOneIsEnded(TcpServer& server, TestClient& reader, int maxLines) {
  const std::string big(16000, 'x');
  int written = 0;
  while (server.ConnectionCount() == 2 && written < maxLines) {
    const std::string line = std::to_string(written) + big;
    server.WriteLineToAll(line);
    ++written;
    // The guest that reads gets every line, in order, all along.
    EXPECT_EQ(reader.ReadRawLine(), line);
    if (testing::Test::HasFailure()) break;
  }
  return written;
}

// A guest that never reads is ended for the limit it passes, alone: the
// reader gets every line before and after.
struct FallingBehindCase {
  const char* name;
  size_t sendQueueLimit;
  milliseconds stallLimit;
  int maxLines;  // far more than its socket buffers and the limit hold
};

class TcpServerFallingBehindTest : public TcpServerTest, public testing::WithParamInterface<FallingBehindCase> {};

TEST_P(TcpServerFallingBehindTest, AConnectionThatTakesNothingIsEndedAlone) {
  RoomLimits limits = TcpServer::QueueLimitsOnly();
  limits.sendQueueLimit = GetParam().sendQueueLimit;
  limits.stallLimit = GetParam().stallLimit;
  SwitchOn({}, limits);
  TestClient reader(port);
  TestClient stuck(port, 4096);  // never reads
  ASSERT_TRUE(log.WaitForCount(2));

  WriteUntilOneIsEnded(*server, reader, GetParam().maxLines);
  ASSERT_TRUE(WaitUntil([this] { return server->ConnectionCount() == 1; }, std::chrono::seconds(10)));
  server->WriteLineToAll("after");
  EXPECT_EQ(reader.ReadRawLine(), "after");
  EXPECT_TRUE(stuck.WaitClosed(std::chrono::seconds(10)));
  const std::vector<std::string> events = log.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "disconnect"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TcpServerFallingBehindTest,
    testing::Values(FallingBehindCase{"SendQueue", 256 * 1024, std::chrono::minutes(10), 2000},
                    FallingBehindCase{"Stall", 64 * 1024 * 1024, milliseconds(300), 640}),
    [](const testing::TestParamInfo<FallingBehindCase>& info) { return std::string(info.param.name); });

// A connection is owed every line from its listing on, before its thread
// has run its connect event: on a loaded machine it may pass the limit
// there, and its ending is told all the same, once.
TEST_F(TcpServerTest, AConnectionEndedBeforeItsConnectEventEndsIsReported) {
  RoomLimits limits = TcpServer::QueueLimitsOnly();
  limits.stallLimit = std::chrono::minutes(10);
  limits.sendQueueLimit = 64 * 1024;
  serverEvents.report = [this](const PeerAddress& peer, Ending why) {
    log.Add("report " + peer.Text() + (why == Ending::kQueueLimit ? " queue limit" : " other"));
  };
  SwitchOn({[this](ServerConnection& c) {
             if (c.Peer().Text() != "127.0.0.2") return log.Add("connect");
             // As the room's greeting does, written to a connection
             // ended meanwhile.
             WaitUntil([&c] { return !c.Open(); });
             throw std::runtime_error("ended before its greeting");
           },
            {},
            {}},
           limits);
  TestClient reader(port);
  ASSERT_TRUE(log.WaitForCount(1));
  TestClient late(TestClient::From{"127.0.0.2"}, port);
  ASSERT_TRUE(WaitUntil([this] { return server->ConnectionCount() == 2; }));

  // Its socket holds a few hundred kilobytes of these; the limit, while
  // it is not known to be full, four times 64 KiB.
  const std::string line(16000, 'z');
  for (int i = 0; i < 120; ++i) {
    server->WriteLineToAll(line);
    ASSERT_EQ(reader.ReadRawLine(), line);
  }
  EXPECT_TRUE(late.WaitClosed());
  ASSERT_TRUE(WaitUntil([this] { return server->ConnectionCount() == 1; }));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect", "report 127.0.0.2 queue limit"}));
}

// A reader that takes its bytes slowly but steadily is never stalled: the
// lines wait in its queue and all arrive, in order.
TEST_F(TcpServerTest, AReaderThatKeepsTakingIsNotEnded) {
  RoomLimits limits = TcpServer::QueueLimitsOnly();
  limits.stallLimit = milliseconds(1000);
  SwitchOn({}, limits);
  TestClient slow(port, 4096);
  ASSERT_TRUE(log.WaitForCount(1));
  const std::string big(16000, 'y');
  constexpr int kLines = 60;
  for (int i = 0; i < kLines; ++i) server->WriteLineToAll(std::to_string(i) + big);
  for (int i = 0; i < kLines; ++i) {
    ASSERT_EQ(slow.ReadRawLine(std::chrono::seconds(10)), std::to_string(i) + big) << "line " << i;
    if (i % 10 == 0) std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(server->ConnectionCount(), 1u);
}

// A reader that takes 25 KB a second takes a full socket's worth of bytes
// in many seconds, long past the stall limit, before the system calls its
// socket writable again: what it took counts all the same.
TEST_F(TcpServerTest, AReaderTakingLessThanTheSocketHoldsWithinTheStallLimitIsNotEnded) {
  RoomLimits limits = TcpServer::QueueLimitsOnly();
  limits.stallLimit = milliseconds(1000);
  limits.sendQueueLimit = 64 * 1024 * 1024;  // only the stall could end it
  SwitchOn({}, limits);
  TestClient slow(port, 4096);
  ASSERT_TRUE(log.WaitForCount(1));
  const std::string big(16000, 'y');
  constexpr int kLines = 100;
  for (int i = 0; i < kLines; ++i) server->WriteLineToAll(std::to_string(i) + big);
  // 2,500 bytes every 100 ms for 4 s.
  char chunk[2500];
  size_t taken = 0;
  for (int step = 0; step < 40; ++step) {
    const ssize_t got = recv(slow.Fd(), chunk, sizeof chunk, MSG_WAITALL);
    ASSERT_GT(got, 0) << "ended after " << taken << " bytes";
    taken += static_cast<size_t>(got);
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_EQ(server->ConnectionCount(), 1u);
  // The rest arrives whole: the line cut by the reads above, then all the
  // others in order.
  const std::optional<std::string> cut = slow.ReadRawLine(std::chrono::seconds(10));
  ASSERT_TRUE(cut);
  const int next = static_cast<int>((taken + cut->size() + 2) / (big.size() + 3));
  for (int i = next; i < kLines; ++i) {
    ASSERT_EQ(slow.ReadRawLine(std::chrono::seconds(10)), std::to_string(i) + big) << "line " << i;
  }
}

// Lines are taken at most at the input rate after the burst: however fast
// they arrive, by any moment no more than burst + rate x elapsed have been
// taken. None is lost or reordered.
TEST_F(TcpServerTest, LinesAreTakenAtMostAtTheInputRate) {
  constexpr int kRate = 50;
  constexpr int kBurst = 10;
  constexpr int kLines = 40;
  RoomLimits limits = TcpServer::QueueLimitsOnly();
  limits.inputRate = kRate;
  limits.inputBurst = kBurst;
  SwitchOn({}, limits);
  const auto taken = [this] { return static_cast<int>(log.Events().size()) - 1; };  // after "connect"
  TestClient flooder(port);
  std::string all;
  for (int i = 0; i < kLines; ++i) all += std::to_string(i) + "\r\n";
  const auto sent = Clock::now();
  flooder.SendRaw(all);
  while (taken() < kLines && Clock::now() - sent < std::chrono::seconds(20)) {
    const int takenSoFar = taken();  // before the clock, so the bound errs on the safe side
    const double elapsed = std::chrono::duration<double>(Clock::now() - sent).count();
    ASSERT_LE(takenSoFar, kBurst + static_cast<int>(kRate * elapsed) + 1);
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(log.WaitForCount(1 + kLines));
  const std::vector<std::string> events = log.Events();
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(events[1 + i], "line:" + std::to_string(i));
}

TEST_F(TcpServerTest, PortTakenByAnotherListenerFailsAndStaysInactive) {
  test::HeldPort holder;
  TcpServer taken(IgnoringEverything());
  taken.SetPort(holder.Port());
  try {
    taken.SwitchOn();
    FAIL() << "switched on at a taken port";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(taken.Active());
  taken.SwitchOff();  // nothing to do
  EXPECT_FALSE(taken.Active());
}

TEST_F(TcpServerTest, TakesIpv6AndIpv4GuestsOnOnePortAndShowsIpv4AsIpv4) {
  SwitchOn({[this](ServerConnection& c) { log.Add("local " + c.LocalAddress()); }, {}, {}});
  TestClient overIpv6("::1", port);
  TestClient overIpv4("127.0.0.1", port);
  ASSERT_TRUE(log.WaitForCount(2));
  const std::vector<std::string> events = log.Events();
  EXPECT_EQ(std::set<std::string>(events.begin(), events.end()),
            (std::set<std::string>{"local ::1", "local 127.0.0.1"}));
}

#if defined(__x86_64__)
// Runs body in a child process and gives its exit status (-1 when it did
// not exit, 7 when body threw), so that what body takes away from its
// process never reaches the test process.
int InChildProcess(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    try {
      _exit(body());
    } catch (...) {
      _exit(7);
    }
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// From now on the system calls that rules pick fail as rules say, in every
// thread of the process. rules start with the call's number loaded and end
// in a return.
bool FilterSystemCalls(std::vector<sock_filter> rules) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  filter.insert(filter.end(), rules.begin(), rules.end());
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

// As on a machine whose system has no IPv6: socket(AF_INET6, ...) fails
// with EAFNOSUPPORT.
bool WithoutIpv6() {
  return FilterSystemCalls({
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  });
}

// As when the system's task limit is reached: clone and clone3 fail with
// EAGAIN, so no thread can start another.
bool WithoutNewThreads() {
  return FilterSystemCalls({
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  });
}

TEST_F(TcpServerTest, WithoutIpv6EveryAddressMeansEveryIpv4Address) {
  const int status = InChildProcess([] {
    if (!WithoutIpv6() || socket(AF_INET6, SOCK_STREAM, 0) >= 0 || errno != EAFNOSUPPORT) return 2;
    TcpServer listener(IgnoringEverything());
    listener.SwitchOn();
    TestClient guest("127.0.0.2", listener.BoundPort());
    return listener.Active() ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "2: IPv6 not taken away, 3: inactive, 7: failed";
}

// A connection the system gives no thread is told so and closed at once;
// it is in no list and is sent nothing after, while the others go on.
TEST(TcpServerThreadTest, AConnectionWithoutAThreadIsRefusedAndSentNothingMore) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer needs threads of its own after a fork";
#endif
  const int status = InChildProcess([] {
    TcpServer::Events events;
    events.refusalLine = [](Ending why) { return std::string(why == Ending::kNoDescriptors ? "full" : "other"); };
    TcpServer server(ConnectWith({[](ServerConnection&) {},
                                  [](ServerConnection& c) {
                                    std::string line;
                                    if (!c.ReadLine(line)) c.Close();
                                  },
                                  [](ServerConnection&) {}}),
                     events);
    server.SwitchOn();
    TestClient served(server.BoundPort());
    if (!WaitUntil([&] { return server.ConnectionCount() == 1; })) return 2;
    if (!WithoutNewThreads()) return 3;
    TestClient unserved(server.BoundPort());
    if (unserved.ReadRawLine() != "full" || !unserved.WaitClosed()) return 4;
    server.WriteLineToAll("after");
    if (served.ReadRawLine() != "after") return 5;
    if (server.ConnectionCount() != 1) return 6;
    return 0;
  });
  EXPECT_EQ(status, 0) << "2: first guest not listed, 3: threads not taken away, "
                          "4: no refusal or not closed, 5: the served guest missed the line, "
                          "6: the unserved guest still listed, 7: failed";
}
#endif

TEST_F(TcpServerTest, ListensOnTheOneAddressGiven) {
  struct Case {
    const char* listen;
    const char* reached;
    const char* refused;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", "::1"},
      {"::1", "::1", "127.0.0.1"},
      {"::", "::1", "127.0.0.1"},  // every IPv6 address, and IPv6 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listen);
    TcpServer listener(IgnoringEverything());
    listener.SetListenAddress(c.listen);
    listener.SetPort(0);
    listener.SwitchOn();
    ASSERT_TRUE(listener.Active());
    EXPECT_TRUE(ConnectRefused(c.refused, listener.BoundPort()));
    EXPECT_NO_THROW(TestClient(c.reached, listener.BoundPort()));
  }
}

TEST_F(TcpServerTest, AListenAddressThatCannotBeTakenFails) {
  struct Case {
    const char* listen;
    std::string message;
  };
  const Case cases[] = {
      {"example.com", "Could not bind socket. \"example.com\" is not an IPv4 or IPv6 address."},
      {"127.0.0.1 ", "Could not bind socket. \"127.0.0.1 \" is not an IPv4 or IPv6 address."},
      {"[::1]", "Could not bind socket. \"[::1]\" is not an IPv4 or IPv6 address."},
      {"192.0.2.1", "Socket Error # 99\nCannot assign requested address."},  // not this machine's
      {"2001:db8::1", "Socket Error # 99\nCannot assign requested address."},
  };
  for (const Case& c : cases) {
    TcpServer listener(IgnoringEverything());
    listener.SetListenAddress(c.listen);
    try {
      listener.SwitchOn();
      ADD_FAILURE() << "listening on " << c.listen;
    } catch (const SocketError& error) {
      EXPECT_EQ(error.what(), c.message) << c.listen;
    }
    EXPECT_FALSE(listener.Active()) << c.listen;
  }
}

TEST_F(TcpServerTest, PortOutsideTheTcpRangeFails) {
  for (const int32_t port : {-1, 65536, 70000}) {
    TcpServer listener(IgnoringEverything());
    listener.SetPort(port);
    EXPECT_THROW(listener.SwitchOn(), SocketError) << port;
    EXPECT_FALSE(listener.Active());
  }
}

TEST_F(TcpServerTest, SwitchOffClosesEveryConnectionAndWaitsForItsThread) {
  SwitchOn();
  TestClient first(port);
  TestClient second(port);
  ASSERT_TRUE(log.WaitForCount(2));
  server->SwitchOff();
  EXPECT_FALSE(server->Active());
  EXPECT_EQ(server->ConnectionCount(), 0u);
  const std::vector<std::string> events = log.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "disconnect"), 2);
  EXPECT_TRUE(first.WaitClosed());
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_TRUE(ConnectRefused(port));
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator{}));
}

// A guest that leaves a quiet room gives its descriptor back at once, not
// when the next line is written.
TEST_F(TcpServerTest, AGuestThatLeavesGivesItsDescriptorBackWithoutAnotherLine) {
  SwitchOn();
  const size_t before = OpenDescriptors();
  {
    TestClient client(port);
    client.SendRaw("hi\r\n");
    ASSERT_TRUE(log.WaitForCount(2));
  }
  ASSERT_TRUE(WaitForNoConnections());
  EXPECT_TRUE(WaitUntil([&] { return OpenDescriptors() == before; })) << OpenDescriptors() << " open, " << before
                                                                       << " before";
}

TEST_F(TcpServerTest, HostsAgainOnTheSamePortRightAfterStopping) {
  SwitchOn();
  {
    TestClient client(port);
    client.SendRaw("hi\r\n");
    ASSERT_TRUE(log.WaitForCount(2));
    server->SwitchOff();  // our end closes first and keeps the port in TIME_WAIT
    EXPECT_TRUE(client.WaitClosed());
  }
  const size_t before = log.Events().size();  // the stop waited for every event
  server->SetPort(port);
  ASSERT_NO_THROW(server->SwitchOn());
  EXPECT_EQ(server->BoundPort(), port);
  TestClient again(port);
  again.SendRaw("back\r\n");
  ASSERT_TRUE(log.WaitForCount(before + 2));
  EXPECT_EQ(log.Events()[before + 1], "line:back");
}

TEST_F(TcpServerTest, StopTimesOutWhileAConnectionDoesNotEndAndCanBeRepeated) {
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool open = false;
  RoomLimits limits = TcpServer::QueueLimitsOnly();
  limits.stopTimeout = milliseconds(300);  // the wait, not its length, is the subject
  SwitchOn({{},
            {},
            [&](ServerConnection&) {
              log.Add("disconnect");
              std::unique_lock lock(gateLock);
              gateChanged.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
            }},
           limits);
  TestClient client(port);
  ASSERT_TRUE(log.WaitForCount(1));

  try {
    server->SwitchOff();
    FAIL() << "the stop did not time out";
  } catch (const SocketError& error) {
    EXPECT_STREQ(error.what(), "Terminate Thread Timeout");
  }
  EXPECT_TRUE(server->Active());  // stopping: marked active, not accepting
  EXPECT_TRUE(ConnectRefused(port));
  EXPECT_TRUE(client.WaitClosed());

  {
    std::lock_guard lock(gateLock);
    open = true;
  }
  gateChanged.notify_all();
  server->SwitchOff();
  EXPECT_FALSE(server->Active());
  EXPECT_EQ(server->ConnectionCount(), 0u);
}

TEST(SocketErrorTest, NamesTheSystemError) {
  EXPECT_STREQ(SocketErrorFromErrno(ECONNREFUSED).what(), "Socket Error # 111\nConnection refused.");
  EXPECT_STREQ(SocketErrorFromErrno(ECONNRESET).what(), "Socket Error # 104\nConnection reset by peer.");
}

// The name as the kernel gives it to uname, not through gethostname as the
// program asks for it. (The version is checked where it shows: in the
// host's start lines.)
TEST(SocketLayerTest, TellsTheHostName) {
  utsname system{};
  ASSERT_EQ(uname(&system), 0);
  EXPECT_EQ(LocalHostName(), system.nodename);
  EXPECT_FALSE(LocalHostName().empty());
}

}  // namespace
}  // namespace yoriba

namespace yoriba {
namespace {

// Lowers the soft limit of open descriptors for one test so that exactly
// room more can be opened: every free number below the limit is taken by
// a filler first.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int room) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    for (;;) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      fillers_.push_back(fd);
      if (fd >= highest + room) break;
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(fillers_.back() + 1);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int i = 0; i < room; ++i) {
      ::close(fillers_.back());
      fillers_.pop_back();
    }
  }
  ~DescriptorLimit() {
    setrlimit(RLIMIT_NOFILE, &saved_);
    for (const int fd : fillers_) ::close(fd);
  }

 private:
  rlimit saved_{};
  std::vector<int> fillers_;
};

// A listener that refuses with "full" for want of descriptors or threads
// and logs each session's connect event.
class TcpServerLimitTest : public testing::Test {
 protected:
  static TcpServer::Events RefusingWithFull() {
    TcpServer::Events events;
    events.refusalLine = [](Ending why) { return std::string(why == Ending::kNoDescriptors ? "full" : "other"); };
    return events;
  }

  EventLog log;
  TcpServer server{ConnectWith({[this](ServerConnection&) { log.Add("connect"); },
                                [this](ServerConnection& c) { ReadStep(c, log); }, [](ServerConnection&) {}}),
                   RefusingWithFull()};
};

// Once the process has no descriptor left, a newcomer is still answered
// (with the refusal line, through a descriptor kept spare) and closed,
// instead of waiting unanswered in the backlog.
TEST_F(TcpServerLimitTest, AtTheDescriptorLimitANewcomerIsAnsweredAndClosed) {
  server.SwitchOn();
  const uint16_t port = server.BoundPort();
  // The guests' sockets are made first: connecting them takes no further
  // descriptor on this side, only the host's accepts do.
  constexpr int kGuests = 6;
  int guests[kGuests];
  const timeval bounded{std::chrono::duration_cast<std::chrono::seconds>(kWait).count(), 0};
  for (int& fd : guests) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bounded, sizeof bounded);  // every read bounded
  }
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  host.sin_port = htons(port);
  size_t sessions = 0;
  int refused = 0;
  {
    // Room for two accepts (a sanitizer's own descriptors may leave one more).
    DescriptorLimit limit(2);
    // Each guest either gets a session or the line and the end; none waits
    // unanswered.
    for (int g = 0; g < kGuests; ++g) {
      SCOPED_TRACE(g);
      ASSERT_EQ(connect(guests[g], reinterpret_cast<sockaddr*>(&host), sizeof host), 0);
      pollfd readable{guests[g], POLLIN, 0};
      const Clock::time_point deadline = Clock::now() + kWait;
      bool answered = false;
      while (!answered && Clock::now() < deadline) {
        if (log.Events().size() > sessions) {
          ++sessions;
          answered = true;
        } else if (poll(&readable, 1, 10) == 1) {
          std::string received;
          char chunk[64];
          ssize_t got;
          while ((got = recv(guests[g], chunk, sizeof chunk, 0)) > 0) received.append(chunk, static_cast<size_t>(got));
          EXPECT_EQ(got, 0) << "not closed";
          EXPECT_EQ(received, "full\r\n");
          ++refused;
          answered = true;
        }
      }
      EXPECT_TRUE(answered) << "left without an answer";
    }
  }
  EXPECT_LE(sessions, 3u);
  EXPECT_GE(refused, kGuests - 3);
  for (const int fd : guests) ::close(fd);
}

// The host takes no more connections than its descriptors and threads
// allow, less what it keeps for itself: past that a newcomer is refused
// with the line while descriptors are still free.
TEST_F(TcpServerLimitTest, PastTheCeilingANewcomerIsRefusedWhileDescriptorsRemain) {
  {
    // The listener takes one: room for two guests is left.
    DescriptorLimit limit(static_cast<int>(kReservedDescriptors) + 3);
    server.SwitchOn();
  }
  constexpr int kGuests = 5;
  std::vector<std::unique_ptr<TestClient>> guests;
  size_t sessions = 0;
  int refused = 0;
  for (int g = 0; g < kGuests; ++g) {
    SCOPED_TRACE(g);
    guests.push_back(std::make_unique<TestClient>(server.BoundPort()));
    const Clock::time_point deadline = Clock::now() + kWait;
    bool answered = false;
    while (!answered && Clock::now() < deadline) {
      if (log.Events().size() > sessions) {
        ++sessions;
        answered = true;
      } else if (std::optional<std::string> line = guests.back()->ReadRawLine(std::chrono::milliseconds(10))) {
        EXPECT_EQ(*line, "full");
        EXPECT_TRUE(guests.back()->WaitClosed());
        ++refused;
        answered = true;
      }
    }
    EXPECT_TRUE(answered) << "left without an answer";
  }
  // A sanitizer's own descriptors may leave one fewer.
  EXPECT_GE(sessions, 1u);
  EXPECT_LE(sessions, 2u);
  EXPECT_EQ(sessions + static_cast<size_t>(refused), static_cast<size_t>(kGuests));
}

}  // namespace
}  // namespace yoriba
