#pragma once

#include <stdexcept>
#include <string>

namespace yoriba {

// The conversion error of the whole program: the Base64 decoder and the
// integer parser throw it. Its message is a Shift-JIS byte string.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace yoriba
