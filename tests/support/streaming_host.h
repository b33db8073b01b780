#pragma once

// A stand-in host that streams bytes to one guest without ever blocking:
// bytes are queued and handed to the socket as it takes them, by Offer(),
// which the test calls between the guest's polls on the same thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "support/stand_in_host.h"

namespace yoriba::test {

class StreamingHost : public StandInHost {
 public:
  StreamingHost() = default;
  ~StreamingHost() override = default;

  void Queue(std::string_view bytes);
  void QueueLine(std::string_view text);  // EncodeString and CR LF
  // Hands the socket as much of the queue as it takes now.
  void Offer();
  size_t Unsent() const { return queued_.size() - sent_; }

 private:
  void Accepted(int connection) override;  // made non-blocking

  std::string queued_;
  size_t sent_ = 0;
};

}  // namespace yoriba::test
