/*
 * One deadline, unset until a box closes, picks box or log.
 */
#include "guest/error_box_pace.h"

namespace yoriba {

bool ErrorBoxPace::OpensBox() {
  const auto now = clock_();
  // Returning true leaves the deadline alone; BoxClosed moves it.
  if (!quietUntil_ || now >= *quietUntil_) return true;
  quietUntil_ = now + kQuietTime;
  return false;
}

void ErrorBoxPace::BoxClosed() { quietUntil_ = clock_() + kQuietTime; }

}  // namespace yoriba
