#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace yoriba::load {

struct LoadOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 0;
  int guests = 10;
  int speakers = 1;
  int linesPerSpeaker = 100;
  double ratePerSpeaker = 0;  // lines per second; 0 sends at full speed
  bool raw = false;           // plain text lines instead of Base64 chat lines
  int hostPid = 0;            // whose peak RSS to report; 0 for none
  double timeLimitSeconds = 120;
  int connectWindow = 8;      // connections waiting for their first line at once
  int paddingBytes = 0;       // filler before each probe, for longer lines
  // The last guests, once logged in: some stop reading, some read slowly.
  // They are not measured; the report tells whether the host ended them.
  int stoppedReaders = 0;
  int slowReaders = 0;
  int slowReaderBytesPerSecond = 1000;
};

// Parses the command line; on an error prints it with the usage and gives
// nothing.
std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv);

}  // namespace yoriba::load
