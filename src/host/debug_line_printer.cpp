#include "host/debug_line_printer.h"

#include "text/cp932.h"

namespace yoriba {

DebugLinePrinter::DebugLinePrinter(std::FILE* stream)
    : stream_(stream), thread_(&DebugLinePrinter::PrintLoop, this) {}

DebugLinePrinter::~DebugLinePrinter() {
  {
    std::lock_guard lock(lock_);
    closing_ = true;
  }
  queued_.notify_one();
  thread_.join();
}

void DebugLinePrinter::HandOver(std::string line) {
  {
    std::lock_guard lock(lock_);
    queue_.push_back(std::move(line));
  }
  queued_.notify_one();
}

void DebugLinePrinter::PrintLoop() {
  std::unique_lock lock(lock_);
  for (;;) {
    queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and everything printed
    std::string line = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const std::string shown = Cp932ToUtf8(line) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stream_);
    std::fflush(stream_);
    lock.lock();
  }
}

}  // namespace yoriba
