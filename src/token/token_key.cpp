#include "token/token_key.h"

#include <cstdlib>
#include <stdexcept>

#include "text/cp932.h"

namespace yoriba {

// 月光ｶﾆｸ＊[o_o]＃
const std::string_view kDefaultTokenKey =
    "\x8c\x8e\x8c\xf5\xb6\xc6\xb8\x81\x96[o_o]\x81\x94";

std::string TokenKeyFromEnvironment() {
  const char* const value = std::getenv(kTokenKeyVariable);
  if (value == nullptr) return std::string(kDefaultTokenKey);
  // An empty value is allowed: it leaves tokens untransformed, as a two-byte
  // one does. One byte is not: the transform has no cycle for it.
  std::string key = Utf8ToCp932(value);
  if (key.size() == 1) {
    throw std::runtime_error(std::string(kTokenKeyVariable) +
                             " must not be one byte long in Shift-JIS; "
                             "set a longer key, an empty one, or leave it unset for the default");
  }
  return key;
}

}  // namespace yoriba
