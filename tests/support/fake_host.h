#pragma once

// A stand-in host for guest and window tests that hands its bytes over
// with blocking sends.

#include <string_view>

#include "support/stand_in_host.h"

namespace yoriba::test {

class FakeHost : public StandInHost {
 public:
  FakeHost() = default;
  ~FakeHost() override = default;

  // Blocks until the bytes are handed over: a burst the guest reads later
  // must fit the buffers of the two sockets.
  void SendRaw(std::string_view bytes);
  // Encodes text and sends it as one chat line.
  void SendLine(std::string_view text);

 private:
  void Accepted(int connection) override;
};

}  // namespace yoriba::test
