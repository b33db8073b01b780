#pragma once

#include <stdexcept>
#include <string>

namespace yoriba {

// A failure of the host key or of a TLS session; the message names it and
// carries OpenSSL's own reason where there is one.
class TlsError : public std::runtime_error {
 public:
  explicit TlsError(const std::string& message) : std::runtime_error(message) {}
};

// The message followed by ": " and OpenSSL's oldest queued error, which the
// call clears.
std::string WithOpenSslReason(const std::string& message);

}  // namespace yoriba
