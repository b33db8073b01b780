/*
 * Starts the built host program as a child process and judges it from outside: by its exit status,
 * by what it prints, and by what guests on real connections read. HostProcess owns the child and
 * the read ends of its two pipes. Where the host is meant to run, a test first takes the start
 * lines, then connects guests, and ends the child with a signal. Text that is compared as a whole
 * is read after WaitForExit, when the streams have an end. Lines already taken one by one no
 * longer appear in AllOutput.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "net/socket_layer.h"
#include "protocol/fixed_texts.h"
#include "support/test_client.h"
#include "tls/host_key.h"
#include "token/token.h"
#include "token/token_key.h"

extern char** environ;

namespace yoriba {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::string kTaroSjis = "\x91\xbe\x98\x59";  // 太郎

// The size is compared first because the subtraction would wrap around if end were longer than
// text.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The built yoriba-host, run with its standard output and error on pipes.
class HostProcess {
 public:
  // environment: extra NAME=value entries; YORIBA_TOKEN_KEY is removed
  // from the inherited environment unless given here.
  explicit HostProcess(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {}) {
    // Close-on-exec keeps these four descriptors out of the child. The copies that dup2 makes as
    // its standard output and error do not carry the flag, so they alone survive the exec.
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipes";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argv = {YORIBA_HOST_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The test's entries come first and an inherited token key is left out, so the developer's own
    // environment cannot change the result. The 17 characters compared include the equals sign, so
    // a longer variable name with the same beginning is still passed on.
    std::vector<std::string> envp = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "YORIBA_TOKEN_KEY=", 17) != 0) envp.emplace_back(*entry);
    }
    if (posix_spawn(&pid_, YORIBA_HOST_PROGRAM, &actions, nullptr, Pointers(argv).data(),
                    Pointers(envp).data()) != 0) {
      ADD_FAILURE() << "cannot start " << YORIBA_HOST_PROGRAM;
      pid_ = -1;
    }
    // The parent's copies of the write ends are closed next. While one stayed open here, the read
    // ends would not report the end of the stream, even after the child had exited.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
  }

  // Ends a child that a test left running, for example after a failed assertion, and waits for it
  // so that no zombie remains. WaitForExit sets pid_ to -1 once it has collected the status, so a
  // process number the system may have given away again is not killed here.
  ~HostProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ::close(outFd_);
    ::close(errFd_);
  }

  // Call this before WaitForExit has returned a status: from then on pid_ is -1, which kill takes
  // as every process the caller may signal.
  void Signal(int number) { kill(pid_, number); }

  // The next line of standard output, or nothing after the wait.
  std::optional<std::string> ReadOutputLine(milliseconds wait = milliseconds(5000)) {
    // One deadline covers all reads of this call, so output that trickles in does not stretch the
    // wait.
    const auto deadline = Clock::now() + wait;
    for (;;) {
      // The buffer is searched before the pipe is read, since one read may bring several lines.
      // What follows the line break stays in output_ for the next call.
      const size_t end = output_.find('\n');
      if (end != std::string::npos) {
        std::string line = output_.substr(0, end);
        output_.erase(0, end + 1);
        return line;
      }
      // Text without a line break stays buffered when the stream ends or time runs out; AllOutput
      // still returns it.
      if (!ReadSome(outFd_, output_, deadline)) return std::nullopt;
    }
  }

  // The exit status once the program has ended, or nothing after the wait.
  std::optional<int> WaitForExit(milliseconds wait = milliseconds(10000)) {
    const auto deadline = Clock::now() + wait;
    // waitpid has no time limit of its own, so the status is polled every 10 ms without blocking.
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // A child ended by a signal gives -1. Exit statuses lie between 0 and 255, so a crash
        // cannot pass for an expected status.
        if (!WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return std::nullopt;
  }

  // Everything written to one of the streams until the program closed it.
  std::string AllErrors() { return ReadToEnd(errFd_, errors_); }
  std::string AllOutput() { return ReadToEnd(outFd_, output_); }

 private:
  // The pointers lead into the strings of texts, which must stay alive and unchanged while the
  // result is in use. posix_spawn finds the end of each list by the closing null pointer.
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  // False at the end of the stream or after the deadline.
  static bool ReadSome(int fd, std::string& into, Clock::time_point deadline) {
    // Worked out anew for each read, so that poll waits no longer than what is left of the
    // caller's deadline.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd readable{fd, POLLIN, 0};
    if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) != 1) return false;
    char chunk[4096];
    // poll also reports a pipe whose writer is gone. read then hands out what is left and after
    // that returns 0, which is how the end of the stream becomes false here.
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    into.append(chunk, static_cast<size_t>(got));
    return true;
  }

  // Returns what earlier line reads left in the buffer together with the rest of the stream. While
  // the child runs the stream has no end, and the call then lasts the full five seconds.
  static std::string ReadToEnd(int fd, std::string& buffered) {
    const auto deadline = Clock::now() + milliseconds(5000);
    while (ReadSome(fd, buffered, deadline)) {
    }
    return std::move(buffered);
  }

  // Positive from a successful start until WaitForExit has collected the status, otherwise -1.
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string output_;
  std::string errors_;
};

// Reads the three start lines and checks what follows the date-time text.
void ExpectStartLines(HostProcess& host, const std::string& token) {
  // Listed in the order the host must print them. The token has to be made from the same address,
  // port and key that the host was started with.
  const std::string ends[] = {" Machine:" + LocalHostName(), " SocketVer:1.0.0", " Address:" + token};
  for (const std::string& end : ends) {
    const std::optional<std::string> line = host.ReadOutputLine();
    // A failed ASSERT leaves this helper and not the calling test, which goes on with its next
    // statement.
    ASSERT_TRUE(line) << "no line ending " << end << host.AllErrors();
    EXPECT_TRUE(EndsWith(*line, end)) << *line;
    EXPECT_GT(line->size(), end.size()) << "no date-time text";
  }
}

TEST(HeadlessHostTest, HostsARoomPrintsDebugLinesAndStopsOnASignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const test::ReservedPort reserved;
    const uint16_t port = reserved.Port();
    // The blanks around the address are deliberate: the token expected below is made from the
    // address without them.
    HostProcess host({"--port", std::to_string(port), "--address", " 192.0.2.7 "});
    ExpectStartLines(host, MakeToken("192.0.2.7", port, kDefaultTokenKey));

    test::TestClient guest(port);
    ASSERT_TRUE(guest.ReadLine());  // the greeting
    guest.SendLine(kTaroSjis);
    // The guest sends its name as Shift_JIS bytes, while the debug line must show it in UTF-8;
    // that is why the two are spelled differently here.
    const std::optional<std::string> login = host.ReadOutputLine();
    ASSERT_TRUE(login);
    EXPECT_TRUE(EndsWith(*login, " Logging In 太郎")) << *login;
    // Both lines are taken before the signal, so that the next one the guest reads is the closing
    // line.
    ASSERT_TRUE(guest.ReadLine());  // arrival
    ASSERT_TRUE(guest.ReadLine());  // roster

    // A stop on a signal is on purpose: the guest reads that the room
    // closes, in the host voice, and nothing after it.
    host.Signal(signal);
    const std::optional<std::string> closing = guest.ReadLine();
    ASSERT_TRUE(closing);
    EXPECT_TRUE(closing->starts_with("\x81\x46" + std::string(kHostVoice) + "\x81\x46")) << *closing;
    EXPECT_TRUE(EndsWith(*closing, "\r\n" + std::string(kRoomClosed) + "\r\n")) << *closing;
    EXPECT_EQ(host.WaitForExit(), 0);
    // Starts at -1 so that the 0 expected below must have been written by WaitClosed.
    int skipped = -1;
    EXPECT_TRUE(guest.WaitClosed(test::kWait, &skipped));
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(host.AllErrors(), "");
  }
}

TEST(HeadlessHostTest, TakesTheTokenKeyFromTheEnvironment) {
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  HostProcess host({"--port", std::to_string(port)}, {"YORIBA_TOKEN_KEY=abcdef"});
  // The key shows from outside in the token, so the start line is compared with a token made here
  // from the same key. No --address was given, hence the empty address.
  ExpectStartLines(host, MakeToken("", port, "abcdef"));
  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitForExit(), 0);
}

// At the default input rate 300 lines would take over ten seconds to be
// taken; with --input-rate 0 they come back as fast as they go out.
TEST(HeadlessHostTest, InputRateZeroRelaysAtFullSpeedAndTheQueueLimitIsTaken) {
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  HostProcess host({"--port", std::to_string(port), "--send-queue-limit", "1048576", "--input-rate", "0"});
  ExpectStartLines(host, MakeToken("", port, kDefaultTokenKey));
  test::TestClient guest(port);
  ASSERT_TRUE(guest.ReadLine());  // the greeting
  guest.SendLine("A");
  ASSERT_TRUE(guest.ReadLine());  // arrival
  ASSERT_TRUE(guest.ReadLine());  // roster
  constexpr int kLines = 300;
  std::string all;
  // All lines go out in one piece, so the host's own pace decides how fast they return. The number
  // in each text shows that none was lost or overtaken.
  for (int i = 0; i < kLines; ++i) all += EncodeString(std::to_string(i)) + "\r\n";
  guest.SendRaw(all);
  for (int i = 0; i < kLines; ++i) {
    const std::optional<std::string> line = guest.ReadLine();
    ASSERT_TRUE(line) << "line " << i;
    // The line break before the number belongs to the match: without it a line ending in 11 would
    // pass for 1.
    EXPECT_TRUE(EndsWith(*line, "\r\n" + std::to_string(i) + "\r\n")) << *line;
  }
  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitForExit(), 0);
  EXPECT_EQ(host.AllErrors(), "");
}

// Nobody reads the host's standard output (a pipe), while a guest makes it
// write debug lines of 10 KB each: the lines it cannot print are dropped,
// and SIGTERM still stops it within the stop procedure's time.
TEST(HeadlessHostTest, StopsOnSigtermWhenNobodyReadsItsOutput) {
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  // Both input limits are switched off, by lines and by bytes, so that neither holds back the
  // flood sent below.
  HostProcess host({"--port", std::to_string(port), "--input-rate", "0", "--input-bytes", "0"});
  ExpectStartLines(host, MakeToken("", port, kDefaultTokenKey));
  test::TestClient guest(port);
  guest.SendLine("A");
  const std::string piece = "@DRAW:" + std::string(10000, 'x') + ":";  // refused, the field written out whole
  std::string all;
  // 100 pieces of about 10000 characters lead to roughly 1 MB of debug text, far more than the 64
  // KiB a Linux pipe holds by default.
  for (int i = 0; i < 100; ++i) all += EncodeString(piece) + "\r\n";
  guest.SendRaw(all);
  // The lines are read as fast as they come: the pipe is full long before
  // this pause is over.
  std::this_thread::sleep_for(milliseconds(500));
  const auto signalled = Clock::now();
  host.Signal(SIGTERM);
  // A host stuck writing to the full pipe would not exit; WaitForExit would then return nothing,
  // which does not equal 0. Nothing may drain the pipe before this point, or the test would prove
  // nothing.
  EXPECT_EQ(host.WaitForExit(milliseconds(test::kSanitized ? 20000 : 8000)), 0);
  std::printf("[ figures  ] stopped %.2f s after SIGTERM\n",
              std::chrono::duration<double>(Clock::now() - signalled).count());
}

TEST(HeadlessHostTest, APortTakenByAnotherListenerExitsWithStatus1) {
  // Declared before host and so destroyed after it, which keeps the port taken for the child's
  // whole life.
  test::HeldPort held;
  HostProcess host({"--port", std::to_string(held.Port())});
  EXPECT_EQ(host.WaitForExit(), 1);
  EXPECT_EQ(host.AllErrors(), "yoriba-host: Could not bind socket. Address and port are already in use.\n");
  // Empty output shows that no start line, and so no token for a room nobody can reach, was
  // printed before the bind failed.
  EXPECT_EQ(host.AllOutput(), "");
}

TEST(HeadlessHostTest, ListenTakesGuestsAtTheOneAddressGiven) {
  struct Case {
    const char* listen;
    const char* reached;
    const char* refused;
  };
  // Each case listens at one loopback address and is tried at the other as well, so a host that
  // ignored the option and listened everywhere would be noticed.
  const Case cases[] = {{"127.0.0.1", "127.0.0.1", "::1"}, {"::1", "::1", "127.0.0.1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listen);
    const test::ReservedPort reserved;
    const uint16_t port = reserved.Port();
    HostProcess host({"--port", std::to_string(port), "--listen", c.listen});
    ExpectStartLines(host, MakeToken("", port, kDefaultTokenKey));
    // Tried after the start lines, because a refusal proves nothing while the host is still
    // starting.
    EXPECT_TRUE(test::ConnectRefused(c.refused, port));
    test::TestClient guest(c.reached, port);
    EXPECT_TRUE(guest.ReadLine());  // the greeting
    host.Signal(SIGTERM);
    EXPECT_EQ(host.WaitForExit(), 0);
    EXPECT_EQ(host.AllErrors(), "");
  }
}

TEST(HeadlessHostTest, AListenAddressThatIsNoAddressExitsWithStatus1) {
  // Port 0 lets the system pick a free port, so the port cannot be the reason for the failure. The
  // host name is expected to be rejected and not looked up.
  HostProcess host({"--port", "0", "--listen", "localhost"});
  EXPECT_EQ(host.WaitForExit(), 1);
  EXPECT_EQ(host.AllErrors(),
            "yoriba-host: Could not bind socket. \"localhost\" is not an IPv4 or IPv6 address.\n");
  EXPECT_EQ(host.AllOutput(), "");
}

// The first line of the usage text, up to where more options may follow.
const std::string kUsageStart = "Usage: yoriba-host --port PORT [--address ADDRESS]...";

// Status 2 stands for a bad option, token key or ban file, as against 1 for a bind that fails or a
// TLS key file that cannot be used. In each case the host must stop before it prints a start line.
TEST(HeadlessHostTest, BadCommandLinesExitWithStatus2) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string error;  // the whole standard error, or its start when it ends with "..."
  };
  // Several values sit right beside a limit: 1000001 against a top of 1000000, 86401 against
  // 86400, and 0 against a lowest queue limit of 1. A range that is off by one is caught that way.
  const Case cases[] = {
      {"port not an integer", {"--port", "abc"}, {}, "yoriba-host: 'abc' is not a valid integer value\n"},
      {"port with a blank", {"--port", "80 "}, {}, "yoriba-host: '80 ' is not a valid integer value\n"},
      {"no port", {}, {}, kUsageStart},
      {"port without value", {"--port"}, {}, kUsageStart},
      {"unknown option", {"--port", "1", "--verbose"}, {}, kUsageStart},
      {"one-byte token key", {"--port", "1"}, {"YORIBA_TOKEN_KEY=x"}, "yoriba-host: YORIBA_TOKEN_KEY..."},
      {"queue limit without value", {"--port", "1", "--send-queue-limit"}, {}, kUsageStart},
      {"listen without value", {"--port", "1", "--listen"}, {}, kUsageStart},
      {"queue limit 0", {"--port", "1", "--send-queue-limit", "0"}, {},
       "yoriba-host: --send-queue-limit wants a number of bytes from 1, not '0'\n"},
      {"queue limit with a unit", {"--port", "1", "--send-queue-limit", "4M"}, {},
       "yoriba-host: --send-queue-limit wants a number of bytes from 1, not '4M'\n"},
      {"queue limit negative", {"--port", "1", "--send-queue-limit", "-1"}, {}, "yoriba-host: --send-queue-limit..."},
      {"input rate negative", {"--port", "1", "--input-rate", "-1"}, {},
       "yoriba-host: --input-rate wants lines per second from 0 to 1000000, not '-1'\n"},
      {"input rate a fraction", {"--port", "1", "--input-rate", "1.5"}, {}, "yoriba-host: --input-rate..."},
      {"input rate too high", {"--port", "1", "--input-rate", "1000001"}, {}, "yoriba-host: --input-rate..."},
      {"input bytes negative", {"--port", "1", "--input-bytes", "-1"}, {},
       "yoriba-host: --input-bytes wants bytes per second from 0 to 1000000000, not '-1'\n"},
      {"per-address limit with a unit", {"--port", "1", "--max-per-address", "8x"}, {},
       "yoriba-host: --max-per-address wants connections from 0 to 1000000, not '8x'\n"},
      {"connect rate a fraction", {"--port", "1", "--connect-rate", "0.5"}, {},
       "yoriba-host: --connect-rate wants connections per minute from 0 to 1000000, not '0.5'\n"},
      {"login timeout too long", {"--port", "1", "--login-timeout", "86401"}, {},
       "yoriba-host: --login-timeout wants seconds from 0 to 86400, not '86401'\n"},
      {"login timeout without value", {"--port", "1", "--login-timeout"}, {}, kUsageStart},
      {"ban file missing", {"--port", "1", "--ban-file", "/nonexistent/bans"}, {},
       "yoriba-host: cannot read the ban file /nonexistent/bans\n"},
      {"TLS key without value", {"--port", "1", "--tls-key"}, {}, kUsageStart},
      {"TLS only without a key", {"--port", "1", "--tls-only"}, {}, kUsageStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostProcess host(c.arguments, c.environment);
    EXPECT_EQ(host.WaitForExit(), 2);
    const std::string errors = host.AllErrors();
    // The three dots are a marker, not expected text: both sides are cut to the length before
    // them. "yoriba-host: --input-rate..." has 28 characters, so the first 25 are compared. The
    // dots that end kUsageStart act as the same marker.
    if (EndsWith(c.error, "...")) {
      EXPECT_EQ(errors.substr(0, c.error.size() - 3), c.error.substr(0, c.error.size() - 3)) << errors;
    } else {
      EXPECT_EQ(errors, c.error);
    }
    EXPECT_EQ(host.AllOutput(), "");
  }
}

// A ban file of the test's own, removed at the end.
class BanFileOnDisk {
 public:
  BanFileOnDisk() {
    // mkstemp writes the chosen name into this array, so it cannot be a string literal. It also
    // creates the file; the descriptor is closed at once because Write opens the file by name.
    char pattern[] = "/tmp/yoriba-bans-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    path_ = pattern;
  }
  ~BanFileOnDisk() { std::remove(path_.c_str()); }
  void Write(const std::string& text) {
    // Opening with "wb" empties the file, so each call replaces the whole contents under the path
    // the host already knows. fclose flushes, so a hangup sent after Write returns finds the
    // complete text.
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Logs a guest in from the given loopback address and takes its three first lines, so the caller's
// next read gets something newer. Guests already in the room receive an arrival and a roster too,
// which the test must take from them itself.
std::unique_ptr<test::TestClient> LogIn(const char* from, uint16_t port, const std::string& name) {
  auto guest = std::make_unique<test::TestClient>(test::TestClient::From{from}, port);
  EXPECT_TRUE(guest->ReadLine());  // greeting
  guest->SendLine(name);
  EXPECT_TRUE(guest->ReadLine());  // arrival
  EXPECT_TRUE(guest->ReadLine());  // roster
  return guest;
}

// The refusal comes at connect: the guest sends nothing, and its first line is the ban notice
// where others read the greeting.
void ExpectBanned(const char* from, uint16_t port) {
  SCOPED_TRACE(from);
  test::TestClient refused(test::TestClient::From{from}, port);
  const std::optional<std::string> line = refused.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_TRUE(EndsWith(*line, "\r\n" + std::string(kAccessBanned) + "\r\n")) << *line;
  EXPECT_TRUE(refused.WaitClosed());
}

TEST(HeadlessHostTest, ABanFileRefusesItsRangesAndSighupEndsGuestsInANewOne) {
  BanFileOnDisk bans;
  bans.Write("# trolls\n127.0.0.2\n127.0.0.8/29   # 127.0.0.8 to 127.0.0.15\n\n2001:db8::/32\nsomewhere\n");
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  HostProcess host({"--port", std::to_string(port), "--ban-file", bans.Path()});
  ExpectStartLines(host, MakeToken("", port, kDefaultTokenKey));
  ExpectBanned("127.0.0.2", port);
  ExpectBanned("127.0.0.9", port);
  auto stays = LogIn("127.0.0.3", port, "Stays");
  auto goes = LogIn("127.0.0.20", port, "Goes");
  ASSERT_TRUE(stays->ReadLine());  // Goes's arrival
  ASSERT_TRUE(stays->ReadLine());  // and roster

  bans.Write("127.0.0.2\n127.0.0.16/28\n");
  host.Signal(SIGHUP);
  // The host handles the hangup in its own time. Seeing this guest closed is the sign that the new
  // file is in force, so the checks that depend on it come after.
  EXPECT_TRUE(goes->WaitClosed());
  const std::optional<std::string> kicked = stays->ReadLine();
  ASSERT_TRUE(kicked);
  EXPECT_TRUE(EndsWith(*kicked, "\r\nGoes" + std::string(kKickedSuffix) + "\r\n")) << *kicked;
  ExpectBanned("127.0.0.20", port);
  // No longer in the file: welcome again.
  auto back = LogIn("127.0.0.9", port, "Back");

  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitForExit(), 0);
  EXPECT_EQ(host.AllErrors(),
            "yoriba-host: " + bans.Path() + ":6: 'somewhere' is not an address or range; skipped\n");
  // The debug lines were left unread after the start lines, so everything the host reported since
  // is still here to be searched.
  const std::string output = host.AllOutput();
  EXPECT_NE(output.find(" Refused: banned 127.0.0.9 (127.0.0.8/29)\n"), std::string::npos) << output;
  EXPECT_NE(output.find(" Ban file read: 2 ranges\n"), std::string::npos) << output;
  EXPECT_NE(output.find(" Kicked: Goes from 127.0.0.20\n"), std::string::npos) << output;
}

TEST(HeadlessHostTest, AStormOfHangupsReadsTheBanFileAtMostOnceASecondAndTheLatestFileLast) {
  BanFileOnDisk bans;
  bans.Write("127.0.0.2\n");
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  HostProcess host({"--port", std::to_string(port), "--ban-file", bans.Path()});
  ExpectStartLines(host, MakeToken("", port, kDefaultTokenKey));

  const auto start = Clock::now();
  for (int i = 0; i < 50; ++i) {
    host.Signal(SIGHUP);
    std::this_thread::sleep_for(milliseconds(10));
  }
  // This file has two ranges and the earlier one had a single range, so the count in the debug
  // line tells which of them was read.
  bans.Write("127.0.0.2\n127.0.0.3\n");
  host.Signal(SIGHUP);
  // Whole seconds, rounded down: a storm of 0.6 s gives 0, and then at most 2 readings are allowed
  // for 51 hangups.
  const auto stormSeconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();

  int reads = 0;
  for (;;) {
    const std::optional<std::string> line = host.ReadOutputLine();
    ASSERT_TRUE(line) << "the latest file was never read";
    // Other debug lines may come in between and do not count as readings.
    if (line->find(" Ban file read: ") == std::string::npos) continue;
    ++reads;
    if (EndsWith(*line, " Ban file read: 2 ranges")) break;
  }
  // One reading at the first hangup, one a second after it, one more for
  // each further second the storm lasted on a slow machine.
  EXPECT_LE(reads, 2 + stormSeconds);
  // Shows that the newly added address is really enforced, beyond the count that was printed.
  ExpectBanned("127.0.0.3", port);
  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitForExit(), 0);
}

TEST(HeadlessHostTest, HelpExplainsTheOptions) {
  HostProcess host({"--help"});
  EXPECT_EQ(host.WaitForExit(), 0);
  const std::string usage = host.AllOutput();
  // rfind with position 0 can match at the very start and nowhere else, so this tests a prefix.
  // The closing dots are cut off because further options may follow there.
  EXPECT_EQ(usage.rfind(kUsageStart.substr(0, kUsageStart.size() - 3), 0), 0u) << usage;
  for (const char* option :
       {"--address ADDRESS", "--listen ADDRESS", "--send-queue-limit BYTES", "--input-rate LINES_PER_SECOND",
        "--input-bytes BYTES_PER_SECOND", "(default: 32768)", "--max-per-address N", "(default: 8)",
        "--connect-rate N", "(default: 30)", "--login-timeout SECONDS", "(default: 30)", "--ban-file FILE",
        "SIGHUP", "--tls-key FILE", "--tls-only", "Address:YS"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_NE(usage.find("YORIBA_TOKEN_KEY"), std::string::npos);
  EXPECT_EQ(host.AllErrors(), "");
}

}  // namespace
}  // namespace yoriba

namespace yoriba {
namespace {

// The Address lines that follow Machine: and SocketVer:, until the first
// other line or a short quiet.
std::vector<std::string> AddressTokens(HostProcess& host) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 2; ++i) host.ReadOutputLine();
  // A host prints one Address line or two, depending on its TLS options, so the end is found by
  // 300 ms without output. A different line also ends the loop, and it is used up by that.
  while (const std::optional<std::string> line = host.ReadOutputLine(milliseconds(300))) {
    const size_t at = line->find(" Address:");
    if (at == std::string::npos) break;
    // 9 is the length of " Address:" with its leading blank; the token is the rest of the line.
    tokens.push_back(line->substr(at + 9));
  }
  return tokens;
}

// Runs the host three times on one port and one key path: first without a key file, then with the
// stored one, then after its deletion. Each host must have exited before the next starts, since
// they share the port.
TEST(HeadlessHostTest, TlsKeyIsMadeOnceAndKeepsTheTokenAcrossRestarts) {
  char pattern[] = "/tmp/yoriba-host-tls-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  // The directory is fresh and has no "state" in it, so the program must create that folder before
  // it can store the key.
  const std::string keyFile = directory + "/state/host-key.pem";
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  const std::vector<std::string> arguments = {"--port", std::to_string(port), "--address", "192.0.2.7",
                                              "--tls-key", keyFile};

  std::string firstToken;
  {
    HostProcess host(arguments);
    const std::vector<std::string> tokens = AddressTokens(host);
    ASSERT_EQ(tokens.size(), 2u) << host.AllErrors();
    EXPECT_EQ(tokens[0], MakeToken("192.0.2.7", port, kDefaultTokenKey));
    // The key the program made and stored is the one the token pins.
    const HostKey stored = LoadOrMakeHostKey(keyFile);
    EXPECT_EQ(tokens[1], MakeSecureToken("192.0.2.7", port, stored.fingerprint, kDefaultTokenKey));
    firstToken = tokens[1];
    host.Signal(SIGTERM);
    EXPECT_EQ(host.WaitForExit(), 0);
  }
  {
    HostProcess host(arguments);
    const std::vector<std::string> tokens = AddressTokens(host);
    ASSERT_EQ(tokens.size(), 2u) << host.AllErrors();
    EXPECT_EQ(tokens[1], firstToken) << "a restart changed the key";
    host.Signal(SIGTERM);
    EXPECT_EQ(host.WaitForExit(), 0);
  }
  // Just the key file goes; with its folder still there, the next run has to make a new key and
  // therefore print a different token.
  std::filesystem::remove(keyFile);
  {
    std::vector<std::string> tlsOnly = arguments;
    tlsOnly.push_back("--tls-only");
    HostProcess host(tlsOnly);
    const std::vector<std::string> tokens = AddressTokens(host);
    // No plain token where plain guests are refused.
    ASSERT_EQ(tokens.size(), 1u) << host.AllErrors();
    EXPECT_TRUE(tokens[0].starts_with("YS"));
    EXPECT_NE(tokens[0], firstToken) << "a deleted key came back";

    test::TestClient plain(port);
    // This guest speaks without TLS and sends its name at once; the host has to close the
    // connection instead of letting it in.
    plain.SendLine(kTaroSjis);
    EXPECT_TRUE(plain.WaitClosed());
    host.Signal(SIGTERM);
    EXPECT_EQ(host.WaitForExit(), 0);
  }
  std::filesystem::remove_all(directory);
}

TEST(HeadlessHostTest, AnUnreadableTlsKeyExitsWithStatus1) {
  char pattern[] = "/tmp/yoriba-host-tls-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  const std::string keyFile = directory + "/not-a-key.pem";
  // The file exists but holds no key. Unlike a missing file, which the host fills with a new key,
  // it must end the start, with the path named in the error.
  FILE* file = std::fopen(keyFile.c_str(), "w");
  std::fputs("not a key\n", file);
  std::fclose(file);
  const test::ReservedPort reserved;
  HostProcess host({"--port", std::to_string(reserved.Port()), "--tls-key", keyFile});
  EXPECT_EQ(host.WaitForExit(), 1);
  EXPECT_NE(host.AllErrors().find(keyFile), std::string::npos);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace yoriba
