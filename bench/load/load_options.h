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
};

// Parses the command line; on an error prints it with the usage and gives
// nothing.
std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv);

}  // namespace yoriba::load
