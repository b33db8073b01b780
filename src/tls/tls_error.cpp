/*
 * Builds error text from the calling thread's OpenSSL queue, so it must run where the failed call
 * ran.
 */
#include "tls/tls_error.h"

#include <openssl/err.h>

namespace yoriba {

std::string WithOpenSslReason(const std::string& message) {
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) return message;
  char reason[256];
  ERR_error_string_n(error, reason, sizeof reason);
  return message + ": " + reason;
}

}  // namespace yoriba
