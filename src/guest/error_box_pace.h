#pragma once

// Whether an error from drawing a received stroke piece opens the error box
// or goes to the debug log instead. The first opens the box. Every later one
// that comes less than kQuietTime after the box was closed, or after the
// last one written to the debug log, goes there too; after kQuietTime
// without one, the next opens the box again. So pieces that arrive faster
// than anyone can close boxes leave the window usable, and a user still
// sees a bad piece that comes on its own.

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace yoriba {

class ErrorBoxPace {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kQuietTime{10};

  explicit ErrorBoxPace(Clock clock) : clock_(std::move(clock)) {}

  // For an error that has just come: true when it opens the box, and then
  // BoxClosed follows once the box is closed; false when it goes to the
  // debug log.
  bool OpensBox();
  void BoxClosed();

 private:
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> quietUntil_;  // no box before this moment
};

}  // namespace yoriba
