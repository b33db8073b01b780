/*
 * Reads a port by parsing and then range checking, with either failure reported as BadPortText.
 */
#include "token/port_text.h"

#include "text/convert_error.h"
#include "text/integer.h"
#include "text/trim.h"

namespace yoriba {

int32_t PortFromText(std::string_view text) {
  int32_t port = 0;
  try {
    port = StrToInt(Trim(text));
  } catch (const EConvertError& error) {
    throw BadPortText(error.what());
  }
  // Both bounds are valid ports; 0 and 65536 are the nearest values refused.
  if (port < kLowestPort || port > kHighestPort) {
    throw BadPortText("Port " + IntToStr(port) + " is not between " + IntToStr(kLowestPort) + " and " +
                      IntToStr(kHighestPort));
  }
  return port;
}

}  // namespace yoriba
