#pragma once

// Cuts a received byte stream into lines.
//
// A line ends at LF; one CR right before the LF is dropped with it. At most
// kMaxLineLength bytes may stand before the LF (the CR counted), so the
// buffer never holds more than kMaxLineLength + 1 bytes: a full buffer
// without LF means the line is too long.

#include <cstddef>
#include <string>
#include <string_view>

namespace yoriba {

inline constexpr size_t kMaxLineLength = 16384;

class LineReader {
 public:
  enum class Status { kLine, kNeedMore, kTooLong };

  // Where received bytes go: Space() bytes free at Tail(), then Commit(n).
  // Space() is 0 only while a too-long line fills the buffer, or while
  // complete lines wait for Next(). While a line is being skipped, committed
  // bytes up to its LF are dropped.
  char* Tail();
  size_t Space();
  void Commit(size_t count);

  // Copies as much of bytes as fits; returns how many were taken (bytes
  // dropped while skipping a line count as taken).
  size_t Append(std::string_view bytes);

  // kLine: line holds the next line. kNeedMore: no complete line yet.
  // kTooLong: the next line exceeds the limit; it stays until SkipLine().
  Status Next(std::string& line);

  // Drops the too-long line: everything buffered and every further byte up
  // to and including its LF.
  void SkipLine();

  size_t Buffered() const { return end_ - begin_; }
  void Clear();

 private:
  void MakeRoom();

  char buffer_[kMaxLineLength + 1];
  size_t begin_ = 0;
  size_t end_ = 0;
  size_t scanned_ = 0;    // bytes from begin_ already known to hold no LF
  bool skipping_ = false;
};

}  // namespace yoriba
