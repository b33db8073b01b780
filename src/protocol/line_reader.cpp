#include "protocol/line_reader.h"

#include <algorithm>
#include <cstring>

namespace yoriba {

namespace {

constexpr size_t kCapacity = kMaxLineLength + 1;

}  // namespace

void LineReader::MakeRoom() {
  // Bytes move to the front only when the tail is full, so a stream of
  // short lines costs no copying at all.
  if (end_ == kCapacity && begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
}

char* LineReader::Tail() {
  MakeRoom();
  return buffer_ + end_;
}

size_t LineReader::Space() {
  MakeRoom();
  return kCapacity - end_;
}

void LineReader::Commit(size_t count) {
  if (skipping_) {
    // The bytes are already in place at the tail; keep only those after
    // the LF that ends the line being dropped.
    char* const received = buffer_ + end_;
    char* const lineFeed = static_cast<char*>(std::memchr(received, '\n', count));
    if (lineFeed == nullptr) return;
    skipping_ = false;
    const size_t kept = count - static_cast<size_t>(lineFeed + 1 - received);
    std::memmove(received, lineFeed + 1, kept);
    end_ += kept;
    return;
  }
  end_ += count;
}

size_t LineReader::Append(std::string_view bytes) {
  size_t taken = 0;
  if (skipping_) {
    const size_t lineFeed = bytes.find('\n');
    if (lineFeed == std::string_view::npos) return bytes.size();
    skipping_ = false;
    taken = lineFeed + 1;
  }
  const size_t count = std::min(bytes.size() - taken, Space());
  std::memcpy(Tail(), bytes.data() + taken, count);
  end_ += count;
  return taken + count;
}

LineReader::Status LineReader::Next(std::string& line) {
  const char* const start = buffer_ + begin_;
  const size_t buffered = end_ - begin_;
  const char* const lineFeed =
      static_cast<const char*>(std::memchr(start + scanned_, '\n', buffered - scanned_));
  if (lineFeed == nullptr) {
    scanned_ = buffered;
    return buffered == kCapacity ? Status::kTooLong : Status::kNeedMore;
  }
  size_t length = static_cast<size_t>(lineFeed - start);
  const size_t consumed = length + 1;
  if (length > 0 && start[length - 1] == '\r') --length;
  line.assign(start, length);
  begin_ += consumed;
  scanned_ = 0;
  if (begin_ == end_) begin_ = end_ = 0;
  return Status::kLine;
}

void LineReader::SkipLine() {
  Clear();
  skipping_ = true;
}

void LineReader::Clear() {
  begin_ = end_ = scanned_ = 0;
  skipping_ = false;
}

}  // namespace yoriba
