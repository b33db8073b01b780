#include "host/debug_line_printer.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/cp932.h"

namespace yoriba {
namespace {

// A wait for the stream looks this often whether the printer gives up.
constexpr int kPollMs = 50;

}  // namespace

DebugLinePrinter::DebugLinePrinter(std::FILE* stream)
    : fd_((std::fflush(stream), fileno(stream))), thread_(&DebugLinePrinter::PrintLoop, this) {}

DebugLinePrinter::~DebugLinePrinter() {
  {
    MutexLock lock(lock_);
    closing_ = true;
    changed_.SignalAll();
    // The printing thread signals when the queue has emptied.
    const auto giveUpAt = std::chrono::steady_clock::now() + kDrainTime;
    while (!givingUp_ && !(queue_.empty() && dropped_ == 0 && !printing_)) {
      if (!changed_.WaitUntil(lock_, giveUpAt)) {
        givingUp_ = true;
        break;
      }
    }
  }
  changed_.SignalAll();
  thread_.join();
}

void DebugLinePrinter::QueueDroppedCount() {
  queue_.push_back("(" + std::to_string(dropped_) + " debug lines dropped: the output did not keep up)");
  dropped_ = 0;
}

void DebugLinePrinter::HandOver(std::string line) {
  {
    MutexLock lock(lock_);
    if (givingUp_) return;
    if (queue_.size() >= kQueueLimit) {
      ++dropped_;
      return;
    }
    if (dropped_ > 0) QueueDroppedCount();
    queue_.push_back(std::move(line));
  }
  changed_.SignalAll();
}

void DebugLinePrinter::PrintLoop() {
  lock_.Lock();
  for (;;) {
    while (!closing_ && !givingUp_ && queue_.empty() && dropped_ == 0) changed_.Wait(lock_);
    if (queue_.empty() && dropped_ > 0) QueueDroppedCount();
    if (queue_.empty() || givingUp_) {
      changed_.SignalAll();
      if (closing_ || givingUp_) break;
      continue;
    }
    std::string line = std::move(queue_.front());
    queue_.pop_front();
    printing_ = true;
    lock_.Unlock();
    const bool written = Write(Cp932ToUtf8(line) + "\n");
    lock_.Lock();
    printing_ = false;
    if (!written) {
      // Nobody can be shown anything more: later lines are not even queued.
      givingUp_ = true;
      queue_.clear();
    }
    changed_.SignalAll();
  }
  lock_.Unlock();
}

bool DebugLinePrinter::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    pollfd room{fd_, POLLOUT, 0};
    const int ready = poll(&room, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
      MutexLock lock(lock_);
      if (givingUp_) return false;
      continue;
    }
    // A pipe with room takes PIPE_BUF bytes without blocking.
    const size_t chunk = std::min<size_t>(text.size() - done, PIPE_BUF);
    const ssize_t written = ::write(fd_, text.data() + done, chunk);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // closed or broken: nothing more can be shown
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace yoriba
