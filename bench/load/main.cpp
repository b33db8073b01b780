// yoriba-load: drives a chat host with many guests on 127.0.0.1 and reports
// what it delivers. Exit status: 0 when every line arrived once and in order,
// 1 when lines were lost, reordered, garbled or duplicated, a guest was dropped or
// the time limit stopped the run, 2 when the run could not start.

#include <csignal>
#include <cstdio>

#include "load_options.h"
#include "load_run.h"
#include "process_status.h"

namespace {

// Report scales this by 1000 again for the RESULT fields in microseconds: 1,500,000 ns prints as
// 1.500 ms in the text and as 1500 in p50_us.
double Ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }
// With no lines delivered this gives 0 instead of dividing by zero, so a run that failed to
// deliver still prints plain numbers.
double PerLine(uint64_t ns, uint64_t lines) { return lines > 0 ? static_cast<double>(ns) / static_cast<double>(lines) : 0; }

// Prints the same run twice, as text for a reader and as one line of key=value pairs. The text
// leaves out parts that do not apply, while the RESULT line has the same keys in every run, so a
// script can rely on them.
void Report(const yoriba::load::LoadOptions& options, const yoriba::load::LoadResult& result) {
  const char* mode = options.raw ? "raw" : "wire";
  std::printf("yoriba-load: %s, %d guests, %d speakers x %d lines, ", mode, options.guests,
              options.speakers, options.linesPerSpeaker);
  // A rate of zero or less counts as no pacing here; the RESULT line still prints the number
  // itself.
  if (options.ratePerSpeaker > 0) {
    std::printf("%g lines/s each\n", options.ratePerSpeaker);
  } else {
    std::printf("full speed\n");
  }
  std::printf("login: %d guests in %.3f s\n", result.connected, result.loginSeconds);
  std::printf("delivered %llu of %llu lines in %.3f s: %.0f lines/s%s\n",
              static_cast<unsigned long long>(result.delivered),
              static_cast<unsigned long long>(result.expected), result.wallSeconds,
              result.DeliveredPerSecond(), result.timedOut ? " (time limit reached)" : "");
  std::printf("latency p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", Ms(result.p50Ns), Ms(result.p99Ns),
              Ms(result.maxNs));
  std::printf("lost %llu, reordered %llu, garbled %llu, duplicated %llu, guests dropped %d\n",
              static_cast<unsigned long long>(result.Lost()),
              static_cast<unsigned long long>(result.reordered),
              static_cast<unsigned long long>(result.garbled),
              static_cast<unsigned long long>(result.duplicated), result.disconnected);
  if (options.stoppedReaders + options.slowReaders > 0) {
    std::printf("%d stopped and %d slow readers, %d of them ended by the host\n", options.stoppedReaders,
                options.slowReaders, result.laggardsEnded);
  }
  if (options.hostPid > 0) {
    std::printf("host peak RSS %.1f MiB; host CPU per delivered line: %.0f ns user, %.0f ns kernel\n",
                static_cast<double>(result.hostPeakKib) / 1024, PerLine(result.hostUserNs, result.delivered),
                PerLine(result.hostSystemNs, result.delivered));
  }
  // One line for scripts.
  std::printf(
      "RESULT mode=%s guests=%d speakers=%d lines=%d rate=%g login_s=%.3f wall_s=%.3f "
      "delivered=%llu expected=%llu lost=%llu reordered=%llu garbled=%llu duplicated=%llu dropped=%d "
      "lines_per_s=%.0f p50_us=%.0f p99_us=%.0f max_us=%.0f host_peak_kib=%llu timed_out=%d "
      "laggards_ended=%d host_user_ns_per_line=%.0f host_system_ns_per_line=%.0f\n",
      mode, options.guests, options.speakers, options.linesPerSpeaker, options.ratePerSpeaker,
      result.loginSeconds, result.wallSeconds, static_cast<unsigned long long>(result.delivered),
      static_cast<unsigned long long>(result.expected), static_cast<unsigned long long>(result.Lost()),
      static_cast<unsigned long long>(result.reordered),
      static_cast<unsigned long long>(result.garbled),
      static_cast<unsigned long long>(result.duplicated), result.disconnected,
      result.DeliveredPerSecond(), Ms(result.p50Ns) * 1000, Ms(result.p99Ns) * 1000,
      Ms(result.maxNs) * 1000, static_cast<unsigned long long>(result.hostPeakKib),
      result.timedOut ? 1 : 0, result.laggardsEnded, PerLine(result.hostUserNs, result.delivered),
      PerLine(result.hostSystemNs, result.delivered));
}

}  // namespace

// Everything that can rule out a run comes before RunLoad and ends with status 2, so status 1 is
// left for runs that took place and went badly.
int main(int argc, char** argv) {
  const auto options = yoriba::load::ParseLoadOptions(argc, argv);
  if (!options) return 2;
  // Without this, writing to a socket the host has closed could kill the process before it
  // reports; ignored, the write fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  // The limit has to be raised before RunLoad opens its connections.
  const uint64_t fileLimit = yoriba::load::RaiseOpenFileLimit();
  // One descriptor for each guest plus 16 more: a limit of 1024 admits 1008 guests and refuses
  // 1009. A limit that could not be read comes back as 0 and is refused here too. The cast keeps
  // the sum and the comparison in 64 bits.
  if (fileLimit < static_cast<uint64_t>(options->guests) + 16) {
    std::fprintf(stderr, "yoriba-load: %d guests need more open files than the limit of %llu\n",
                 options->guests, static_cast<unsigned long long>(fileLimit));
    return 2;
  }
  const yoriba::load::LoadResult result = yoriba::load::RunLoad(*options);
  // A run that did not start has no figures worth printing, so Report is skipped and the reason
  // goes to stderr.
  if (!result.failure.empty()) {
    std::fprintf(stderr, "yoriba-load: %s\n", result.failure.c_str());
    return 2;
  }
  Report(*options, result);
  // Stopped or slow readers ended by the host (laggardsEnded) do not count against the run; a
  // measured guest that was disconnected does.
  const bool clean = result.Lost() == 0 && result.reordered == 0 && result.garbled == 0 &&
                     result.duplicated == 0 &&
                     result.disconnected == 0 && !result.timedOut;
  return clean ? 0 : 1;
}
