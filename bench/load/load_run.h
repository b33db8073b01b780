#pragma once

#include <cstdint>
#include <string>

#include "load_options.h"

namespace yoriba::load {

struct LoadResult {
  int connected = 0;          // guests that got their first line
  double loginSeconds = 0;    // first connect until every guest is in (wire: listed by nickname)
  double wallSeconds = 0;     // clock start until the last line arrived (or the run stopped)
  uint64_t sent = 0;          // speakers' lines handed to the sockets
  uint64_t expected = 0;      // lines the receivers should get
  uint64_t delivered = 0;     // distinct lines received
  uint64_t duplicated = 0;
  uint64_t reordered = 0;     // lines that arrived after a later one of the same speaker
  uint64_t garbled = 0;       // received lines that hold a cut or undecodable line
  uint64_t p50Ns = 0;
  uint64_t p99Ns = 0;
  uint64_t maxNs = 0;
  uint64_t hostPeakKib = 0;
  // The host's CPU time from the clock's start to the last line.
  uint64_t hostUserNs = 0;
  uint64_t hostSystemNs = 0;
  int disconnected = 0;       // measured guests whose connection ended during the run
  int laggardsEnded = 0;      // stopped or slow readers the host ended
  bool timedOut = false;      // the time limit stopped the run
  std::string failure;        // why the run could not start; empty when it ran

  uint64_t Lost() const { return expected - delivered; }
  double DeliveredPerSecond() const { return wallSeconds > 0 ? delivered / wallSeconds : 0; }
};

// One bounded run: connects, logs in, measures, closes every connection.
LoadResult RunLoad(const LoadOptions& options);

}  // namespace yoriba::load
