/*
 * Turns the command line into the settings of a load run, or into nothing when the run should not
 * start. Options are read one after the other and may come in any order, so the checks that
 * involve several of them wait until the loop is done. A numeric value passes through one range
 * check, and the first bad one ends the parse with a message on stderr.
 */
#include "load_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace yoriba::load {

namespace {

// Written by hand: a new option, or another default for the slow reader rate, has to be changed
// here as well as in the parser and in LoadOptions.
constexpr const char* kUsage =
    "usage: yoriba-load --port PORT [--address A] [--guests N] [--speakers S]\n"
    "                   [--lines M] [--rate LINES_PER_SECOND] [--raw]\n"
    "                   [--host-pid PID] [--time-limit SECONDS] [--connect-window K]\n"
    "                   [--padding BYTES] [--stopped-readers K] [--slow-readers K]\n"
    "                   [--slow-reader-rate BYTES_PER_SECOND]\n"
    "Connects N guests, logs them in, lets S of them send M lines each (at full\n"
    "speed, or at the given rate per speaker) and reports delivered lines per\n"
    "second, latency percentiles, lost and reordered lines and the host's peak\n"
    "RSS. --raw speaks plain text lines (for a plain chat relay such as\n"
    "ncat --chat) instead of Base64 chat lines with a nickname first.\n"
    "--padding puts that many bytes before each probe. The last K guests stop\n"
    "reading (--stopped-readers) or read slowly (--slow-readers, 1000 bytes a\n"
    "second unless --slow-reader-rate says) once every guest is in; they are\n"
    "not measured.\n";

// Takes the whole text or fails: an empty text leaves end at its start, "10x" leaves it at the x,
// and a NaN fails both comparisons. Anything strtod reads is allowed, so "1e3" is 1000, and "2.7"
// for a whole number option becomes 2 in the caller's cast.
bool ParseNumber(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv) {
  LoadOptions options;
  bool havePort = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--raw") {
      options.raw = true;
      continue;
    }
    // Gives nothing, as an error does, so the caller cannot tell the two apart; only the stream
    // differs, stdout here and stderr for errors.
    if (name == "--help") {
      std::fputs(kUsage, stdout);
      return std::nullopt;
    }
    // All options from here on take a value, so one standing last on the line is an error even if
    // its name is unknown.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "yoriba-load: %s needs a value\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    // This steps past the name, which is why the messages below print argv[i - 1].
    const char* value = argv[++i];
    double number = 0;
    bool good = true;
    if (name == "--address") {
      // Not checked here: an address that is not IPv4 fails later, when LoadRun opens its first
      // guest.
      options.address = value;
    } else if (name == "--port") {
      good = ParseNumber(value, 1, 65535, number);
      options.port = static_cast<uint16_t>(number);
      havePort = true;
    } else if (name == "--guests") {
      good = ParseNumber(value, 1, 20000, number);
      options.guests = static_cast<int>(number);
    } else if (name == "--speakers") {
      good = ParseNumber(value, 0, 20000, number);
      options.speakers = static_cast<int>(number);
    } else if (name == "--lines") {
      good = ParseNumber(value, 0, 10000000, number);
      options.linesPerSpeaker = static_cast<int>(number);
    } else if (name == "--rate") {
      // 0 is allowed and means full speed, so it must not be used as a divisor without a test.
      good = ParseNumber(value, 0, 1e7, number);
      options.ratePerSpeaker = number;
    } else if (name == "--host-pid") {
      good = ParseNumber(value, 1, 1e9, number);
      options.hostPid = static_cast<int>(number);
    } else if (name == "--time-limit") {
      good = ParseNumber(value, 0.1, 3600, number);
      options.timeLimitSeconds = number;
    } else if (name == "--padding") {
      good = ParseNumber(value, 0, 15000, number);
      options.paddingBytes = static_cast<int>(number);
    } else if (name == "--stopped-readers") {
      good = ParseNumber(value, 0, 20000, number);
      options.stoppedReaders = static_cast<int>(number);
    } else if (name == "--slow-readers") {
      good = ParseNumber(value, 0, 20000, number);
      options.slowReaders = static_cast<int>(number);
    } else if (name == "--slow-reader-rate") {
      good = ParseNumber(value, 10, 1e9, number);
      options.slowReaderBytesPerSecond = static_cast<int>(number);
    } else if (name == "--connect-window") {
      good = ParseNumber(value, 1, 1000, number);
      options.connectWindow = static_cast<int>(number);
    } else {
      std::fprintf(stderr, "yoriba-load: unknown option %s\n%s", argv[i - 1], kUsage);
      return std::nullopt;
    }
    if (!good) {
      std::fprintf(stderr, "yoriba-load: bad value for %s: %s\n", argv[i - 1], value);
      return std::nullopt;
    }
  }
  // The only required option, since the default port 0 is no port to connect to.
  if (!havePort) {
    std::fprintf(stderr, "yoriba-load: --port is required\n%s", kUsage);
    return std::nullopt;
  }
  // Speakers are the first guests and laggards the last, so this bound keeps the two groups from
  // overlapping. With the defaults of 10 guests and 1 speaker, up to 9 guests can lag.
  if (options.speakers + options.stoppedReaders + options.slowReaders > options.guests) {
    std::fprintf(stderr, "yoriba-load: more speakers and laggards than guests\n");
    return std::nullopt;
  }
  return options;
}

}  // namespace yoriba::load
