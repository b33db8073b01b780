#include "host/headless_host.h"

#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "host/debug_line_printer.h"
#include "host/room_host.h"
#include "portmap/port_mapper.h"
#include "text/convert_error.h"
#include "text/cp932.h"
#include "text/date_time.h"
#include "text/integer.h"
#include "text/trim.h"
#include "token/token.h"
#include "token/token_key.h"

namespace yoriba {
namespace {

constexpr int kExitCannotHost = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: yoriba-host --port PORT [--address ADDRESS]\n"
    "Hosts a Yoriba chat room without a window until SIGINT or SIGTERM.\n"
    "\n"
    "  --port PORT        TCP port to listen on, on every local IPv4 interface\n"
    "  --address ADDRESS  address at which guests reach this machine; it goes\n"
    "                     into the connection token (default: empty)\n"
    "  --upnp             open the port on the home router (UPnP IGD or NAT-PMP)\n"
    "                     while hosting; without --address, the router's outside\n"
    "                     address goes into a further Address: line\n"
    "  --help             show this text\n"
    "\n"
    "Debug lines, the connection token among them (the line Address:YR...),\n"
    "go to standard output. The token key comes from YORIBA_TOKEN_KEY when set.\n"
    "Exit status: 0 after a stop, 1 when the room cannot be hosted or stopped,\n"
    "2 for a bad command line or token key.\n";

struct Options {
  bool help = false;
  std::optional<std::string> port;  // as given, UTF-8
  std::string address;
  bool upnp = false;
};

// Nothing when the command line is not understood.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--port" && i + 1 < argc) {
      options.port = argv[++i];
    } else if (option == "--address" && i + 1 < argc) {
      options.address = argv[++i];
    } else if (option == "--upnp") {
      options.upnp = true;
    } else {
      return std::nullopt;
    }
  }
  if (!options.help && !options.port) return std::nullopt;
  return options;
}

void PrintError(std::string_view sjisMessage) {
  std::fprintf(stderr, "yoriba-host: %s\n", Cp932ToUtf8(sjisMessage).c_str());
}

// Every guest takes a descriptor: allow as many as the system lets us.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Hosts until a stop signal arrives. The signals are blocked in every
// thread and taken here by sigwait, so no work runs in a signal handler.
int Host(int32_t port, const std::string& address, const std::string& tokenKey, bool upnp) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts
  std::signal(SIGPIPE, SIG_IGN);  // a closed standard output must not end the room

  DebugLinePrinter printer(stdout);
  RoomHost host({[](std::string_view) { return true; },  // a signal stops without a question
                 [&printer](std::string line) { printer.HandOver(std::move(line)); },
                 &CurrentDateTimeText});
  try {
    host.Start(port, address, tokenKey);
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitCannotHost;
  }
  // Declared after the host, so that its last lines still reach the host,
  // and ended before it: the mapping is removed whatever ends the room.
  std::optional<PortMapper> mapper;
  if (upnp) {
    mapper.emplace(host.BoundPort(), PortMapper::Callbacks{
        [&host](std::string message) { host.AddDebugLine(message); },
        [&host, &address, &tokenKey](std::string outside) {
          // An address given on the command line always wins.
          if (address.empty()) {
            host.AddDebugLine("Address:" + MakeToken(outside, host.ListenPort(), tokenKey));
          }
        }});
  }

  int signal = 0;
  while (sigwait(&stopSignals, &signal) != 0) {
  }
  if (mapper) mapper->Stop();  // removes the mapping while the room stops
  try {
    host.StopHosting();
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

  int32_t port = 0;
  std::string tokenKey;
  try {
    port = StrToInt(Utf8ToCp932(*options->port));
    tokenKey = TokenKeyFromEnvironment();
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitUsage;
  }

  RaiseOpenFileLimit();
  return Host(port, Trim(Utf8ToCp932(options->address)), tokenKey, options->upnp);
}

}  // namespace yoriba
