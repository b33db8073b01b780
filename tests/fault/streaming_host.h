#pragma once

// A stand-in host that streams bytes to one guest without ever blocking:
// bytes are queued and handed to the socket as it takes them, by Offer(),
// which the test calls between the guest's polls on the same thread. Ends
// the connection with an orderly close or a reset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yoriba::fault {

class StreamingHost {
 public:
  StreamingHost();  // listens on 127.0.0.1, port picked by the system
  ~StreamingHost();
  StreamingHost(const StreamingHost&) = delete;
  StreamingHost& operator=(const StreamingHost&) = delete;

  uint16_t Port() const { return port_; }

  // Takes the connection the guest has made; false when none came in time.
  bool Accept(int timeoutMs = 3000);
  // The guest's next line, decoded (its nickname); nothing within timeoutMs.
  std::optional<std::string> ReadLine(int timeoutMs = 3000);

  void Queue(std::string_view bytes);
  void QueueLine(std::string_view text);  // EncodeString and CR LF
  // Hands the socket as much of the queue as it takes now.
  void Offer();
  size_t Unsent() const { return queued_.size() - sent_; }

  void Close();
  void Reset();

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
  std::string queued_;
  size_t sent_ = 0;
  std::string received_;
};

}  // namespace yoriba::fault
