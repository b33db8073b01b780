#include "headless/headless_host.h"

#include <pthread.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/ban_file.h"
#include "host/debug_line_printer.h"
#include "host/room_host.h"
#include "hosting/hosting_session.h"
#include "net/socket_layer.h"
#include "text/convert_error.h"
#include "text/cp932.h"
#include "text/date_time.h"
#include "text/integer.h"
#include "text/trim.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

constexpr int kExitCannotHost = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: yoriba-host --port PORT [--address ADDRESS] [--listen ADDRESS] [--upnp]\n"
    "                   [--send-queue-limit BYTES] [--input-rate LINES_PER_SECOND]\n"
    "                   [--input-bytes BYTES_PER_SECOND] [--max-per-address N]\n"
    "                   [--connect-rate N] [--login-timeout SECONDS] [--ban-file FILE]\n"
    "                   [--tls-key FILE [--tls-only]]\n"
    "                   [--web [--web-url URL] [--trust-proxy ADDRESS]...]\n"
    "Hosts a Yoriba chat room without a window until SIGINT or SIGTERM.\n"
    "\n"
    "  --port PORT            TCP port to listen on, on every local address (IPv6\n"
    "                         and IPv4) unless --listen names one\n"
    "  --listen ADDRESS       listen on this one local address only, IPv4 or IPv6\n"
    "                         (127.0.0.1 or ::1: a room only this machine may join)\n"
    "  --address ADDRESS      address at which guests reach this machine; it goes\n"
    "                         into the connection token (default: empty)\n"
    "  --upnp                 open the port on the home router (UPnP IGD or NAT-PMP)\n"
    "                         while hosting; without --address, the router's\n"
    "                         outside address goes into a further Address: line\n"
    "  --send-queue-limit BYTES\n"
    "                         a guest with more than this many bytes waiting to\n"
    "                         be sent to it is disconnected (default: 4194304)\n"
    "  --input-rate LINES_PER_SECOND\n"
    "                         lines taken per second from all guests of one\n"
    "                         address together, after a burst of 100; 0 for no\n"
    "                         limit (default: 20)\n"
    "  --input-bytes BYTES_PER_SECOND\n"
    "                         bytes taken likewise, after a burst of 262144; 0 for\n"
    "                         no limit (default: 32768)\n"
    "  --max-per-address N    connections from one address at once; one more is\n"
    "                         told why and closed; 0 for no limit, which also\n"
    "                         lets one network's guests fill the nickname list\n"
    "                         (default: 8)\n"
    "  --connect-rate N       new connections from one address per minute, after\n"
    "                         a burst of 10; 0 for no limit (default: 30)\n"
    "  --login-timeout SECONDS\n"
    "                         a guest that sends no nickname this long after\n"
    "                         connecting is disconnected; 0 for none (default: 30)\n"
    "  --ban-file FILE        refuse the addresses and ranges in FILE, one a line\n"
    "                         (192.0.2.7, 192.0.2.0/24, 2001:db8::/48; a bare IPv6\n"
    "                         address means its /64, write /128 for one address;\n"
    "                         # starts a comment). Read again on SIGHUP, at most\n"
    "                         once a second: guests connected from a newly banned\n"
    "                         range are disconnected.\n"
    "                         A line not understood is reported and skipped.\n"
    "  --tls-key FILE         also take guests over TLS, with the host key kept in\n"
    "                         FILE (made there, mode 0600, when missing); the\n"
    "                         line Address:YS... names the token that pins it\n"
    "  --tls-only             with --tls-key: refuse guests that do not use TLS\n"
    "  --web                  also serve the room's web page on its port and take\n"
    "                         guests from web browsers (over WebSocket); the line\n"
    "                         Web:http://ADDRESS:PORT/ names the page\n"
    "  --web-url URL          with --web: the page's address to publish instead,\n"
    "                         a reverse proxy's (https://room.example/)\n"
    "  --trust-proxy ADDRESS  with --web: a reverse proxy in front of the room\n"
    "                         (address or range as in the ban file; repeated or\n"
    "                         comma-separated); its connections stand for the\n"
    "                         guest that its X-Forwarded-For names\n"
    "  --help                 show this text\n"
    "\n"
    "Debug lines, the connection tokens among them (Address:YR... for plain\n"
    "guests, Address:YS... for TLS), go to standard output. The token key comes\n"
    "from YORIBA_TOKEN_KEY when set.\n"
    "Exit status: 0 after a stop, 1 when the room cannot be hosted or stopped,\n"
    "2 for a bad command line or token key.\n";

// The values as given, UTF-8.
struct Options {
  bool help = false;
  std::optional<std::string> port;
  std::optional<std::string> address;
  std::optional<std::string> listen;
  std::optional<std::string> sendQueueLimit;
  std::optional<std::string> inputRate;
  std::optional<std::string> inputBytes;
  std::optional<std::string> maxPerAddress;
  std::optional<std::string> connectRate;
  std::optional<std::string> loginTimeout;
  std::optional<std::string> banFile;
  std::optional<std::string> tlsKey;
  std::optional<std::string> webUrl;
  std::vector<std::string> trustProxy;
  bool upnp = false;
  bool tlsOnly = false;
  bool web = false;
};

// The options that stand alone, each with the switch it turns on.
struct FlagOption {
  std::string_view name;
  bool Options::*flag;
};
constexpr FlagOption kFlagOptions[] = {
    {"--help", &Options::help},
    {"-h", &Options::help},
    {"--upnp", &Options::upnp},
    {"--tls-only", &Options::tlsOnly},
    {"--web", &Options::web},
};

// The options that take a value, each with where its value goes.
struct ValueOption {
  std::string_view name;
  std::optional<std::string> Options::*value;
};
constexpr ValueOption kValueOptions[] = {
    {"--port", &Options::port},
    {"--address", &Options::address},
    {"--listen", &Options::listen},
    {"--send-queue-limit", &Options::sendQueueLimit},
    {"--input-rate", &Options::inputRate},
    {"--input-bytes", &Options::inputBytes},
    {"--max-per-address", &Options::maxPerAddress},
    {"--connect-rate", &Options::connectRate},
    {"--login-timeout", &Options::loginTimeout},
    {"--ban-file", &Options::banFile},
    {"--tls-key", &Options::tlsKey},
    {"--web-url", &Options::webUrl},
};

// Nothing when the command line is not understood.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    bool known = false;
    for (const FlagOption& flagOption : kFlagOptions) {
      if (option != flagOption.name) continue;
      options.*flagOption.flag = true;
      known = true;
      break;
    }
    if (!known && option == "--trust-proxy" && i + 1 < argc) {
      options.trustProxy.push_back(argv[++i]);
      continue;
    }
    for (const ValueOption& valueOption : kValueOptions) {
      if (known || option != valueOption.name || i + 1 >= argc) continue;
      options.*valueOption.value = argv[++i];
      known = true;
      break;
    }
    if (!known) return std::nullopt;
  }
  if (!options.help && !options.port) return std::nullopt;
  if (options.tlsOnly && !options.tlsKey) return std::nullopt;
  if ((options.webUrl || !options.trustProxy.empty()) && !options.web) return std::nullopt;
  return options;
}

// A whole decimal number from minimum up; nothing for anything else.
std::optional<uint64_t> ParseCount(const std::string& text, uint64_t minimum) {
  uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < minimum) return std::nullopt;
  return value;
}

// What the room is given besides its port and address; the room's own
// default limits where nothing is given.
struct RoomSettings {
  std::string listenAddress;  // empty: every address
  RoomLimits limits;
  std::optional<std::string> banFile;  // its path
};

// A count from 0 to maximum given as option; nothing when not given.
// Throws std::invalid_argument with a message for a value out of range.
std::optional<int> CountOption(const std::optional<std::string>& given, std::string_view option,
                               std::string_view what, int maximum) {
  if (!given) return std::nullopt;
  const std::optional<uint64_t> count = ParseCount(*given, 0);
  if (!count || *count > static_cast<uint64_t>(maximum)) {
    throw std::invalid_argument(std::string(option) + " wants " + std::string(what) + " from 0 to " +
                                std::to_string(maximum) + ", not '" + *given + "'");
  }
  return static_cast<int>(*count);
}

// Throws std::invalid_argument with a message for a value out of range.
RoomSettings SettingsOf(const Options& options) {
  RoomSettings settings;
  if (options.sendQueueLimit) {
    const std::optional<uint64_t> bytes = ParseCount(*options.sendQueueLimit, 1);
    if (!bytes || *bytes > SIZE_MAX) {
      throw std::invalid_argument("--send-queue-limit wants a number of bytes from 1, not '" +
                                  *options.sendQueueLimit + "'");
    }
    settings.limits.sendQueueLimit = static_cast<size_t>(*bytes);
  }
  RoomLimits& limits = settings.limits;
  limits.inputRate =
      CountOption(options.inputRate, "--input-rate", "lines per second", 1000000).value_or(limits.inputRate);
  limits.inputBytes =
      CountOption(options.inputBytes, "--input-bytes", "bytes per second", 1000000000).value_or(limits.inputBytes);
  limits.maxPerAddress =
      CountOption(options.maxPerAddress, "--max-per-address", "connections", 1000000).value_or(limits.maxPerAddress);
  // Guests that all come from one address (load, tests) come from one
  // network too.
  if (limits.maxPerAddress == 0) limits.rosterBytesPerNetwork = 0;
  limits.connectRate = CountOption(options.connectRate, "--connect-rate", "connections per minute", 1000000)
                           .value_or(limits.connectRate);
  if (const std::optional<int> seconds = CountOption(options.loginTimeout, "--login-timeout", "seconds", 86400)) {
    limits.loginTimeout = std::chrono::seconds(*seconds);
  }
  return settings;
}

// The ranges of --trust-proxy, each given alone or comma-separated.
std::vector<BanRange> TrustedProxies(const std::vector<std::string>& given) {
  std::vector<BanRange> ranges;
  for (const std::string& list : given) {
    size_t start = 0;
    while (start <= list.size()) {
      const size_t comma = std::min(list.find(',', start), list.size());
      const std::string item(Trim(list.substr(start, comma - start)));
      const std::optional<BanRange> range = BanRange::Parse(item);
      if (!range) throw std::invalid_argument("--trust-proxy wants an address or range, not '" + item + "'");
      ranges.push_back(*range);
      start = comma + 1;
    }
  }
  return ranges;
}

void PrintError(std::string_view sjisMessage) {
  std::fprintf(stderr, "yoriba-host: %s\n", Cp932ToUtf8(sjisMessage).c_str());
}

// The ranges of the ban file at path, each line not understood reported
// with its number; nothing when the file cannot be read.
std::optional<std::vector<BanRange>> ReadBanFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.is_open() || file.bad()) {
    std::fprintf(stderr, "yoriba-host: cannot read the ban file %s\n", path.c_str());
    return std::nullopt;
  }
  BanFile bans = ReadBanFileText(text);
  for (const BanFile::BadLine& bad : bans.badLines) {
    std::fprintf(stderr, "yoriba-host: %s:%d: '%s' is not an address or range; skipped\n", path.c_str(),
                 bad.number, bad.text.c_str());
  }
  return std::move(bans.ranges);
}

// Waits until the time, taking the hangups that arrive meanwhile; false
// when a stop signal arrives first.
bool WaitTakingHangups(const sigset_t& signals, std::chrono::steady_clock::time_point until) {
  for (;;) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    const int signal = sigtimedwait(&signals, nullptr, &wait);
    if (signal > 0 && signal != SIGHUP) return false;
  }
}

// Hosts until a stop signal arrives. The signals are blocked in every
// thread and taken here by sigwait, so no work runs in a signal handler.
int Host(const HostingSession::Plan& plan, const std::string& tokenKey, const RoomSettings& settings) {
  std::optional<std::vector<BanRange>> bans;
  if (settings.banFile) {
    bans = ReadBanFile(*settings.banFile);
    if (!bans) return kExitUsage;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Without a ban file SIGHUP keeps its usual meaning and ends the program.
  if (settings.banFile) sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
  std::signal(SIGPIPE, SIG_IGN);  // a closed standard output must not end the room

  DebugLinePrinter printer(stdout);
  RoomHost host({[](std::string_view) { return true; },  // a signal stops without a question
                 [&printer](std::string line) { printer.HandOver(std::move(line)); },
                 &CurrentDateTimeText},
                settings.limits);
  host.SetListenAddress(settings.listenAddress);
  if (bans) host.SetFileBans(std::move(*bans));
  // Declared after the host, so that the router's last lines still reach
  // it, and ended before it: the mapping is removed whatever ends the room.
  std::optional<HostingSession> session;
  try {
    session.emplace(host, plan, tokenKey, nullptr);
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitCannotHost;
  }

  // A large file takes a while to read: a storm of hangups reads it at most
  // once a second, and the hangups of that second are one more reading at
  // its end, so that the latest file is always read.
  auto lastRead = std::chrono::steady_clock::time_point{};
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal != SIGHUP) break;
    if (!WaitTakingHangups(signals, lastRead + std::chrono::seconds(1))) break;
    lastRead = std::chrono::steady_clock::now();
    // A file that cannot be read now leaves the bans as they were.
    if (std::optional<std::vector<BanRange>> reread = ReadBanFile(*settings.banFile)) {
      // Said once it holds: whoever reads the line finds the bans in force.
      const size_t ranges = reread->size();
      host.SetFileBans(std::move(*reread));
      host.AddDebugLine("Ban file read: " + std::to_string(ranges) + " ranges");
    }
  }
  try {
    session->Stop();
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitCannotHost;
  }
  return 0;
}

}  // namespace

int RunHeadlessHost(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  HostingSession::Plan plan;
  std::string tokenKey;
  RoomSettings settings;
  try {
    plan.port = StrToInt(Utf8ToCp932(*options->port));
    plan.address = Trim(Utf8ToCp932(options->address.value_or("")));
    plan.tlsKeyFile = options->tlsKey;
    plan.refusePlain = options->tlsOnly;
    plan.openRouterPort = options->upnp;
    plan.web = options->web;
    plan.webUrl = options->webUrl.value_or("");
    plan.trustedProxies = TrustedProxies(options->trustProxy);
    settings = SettingsOf(*options);
    settings.listenAddress = options->listen.value_or("");
    settings.banFile = options->banFile;
    tokenKey = TokenKeyFromEnvironment();
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitUsage;
  }

  RaiseOpenFileLimit();
  return Host(plan, tokenKey, settings);
}

}  // namespace yoriba
