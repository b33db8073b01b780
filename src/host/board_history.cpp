/*
 * Appends before trimming, so a line over kMaxBytes by itself is dropped too; bytes_ then reaches
 * 0 and the loop stops.
 */
#include "host/board_history.h"

namespace yoriba {
namespace {

constexpr size_t kLineEnd = 2;  // CR LF

}  // namespace

void BoardHistory::Append(std::string encodedLine) {
  bytes_ += encodedLine.size() + kLineEnd;
  lines_.push_back(std::move(encodedLine));
  while (bytes_ > kMaxBytes) {
    bytes_ -= lines_.front().size() + kLineEnd;
    lines_.pop_front();
  }
}

void BoardHistory::Clear() {
  lines_.clear();
  bytes_ = 0;
}

}  // namespace yoriba
