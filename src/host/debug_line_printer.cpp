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
    std::unique_lock lock(lock_);
    closing_ = true;
    changed_.notify_all();
    // The printing thread notifies when the queue has emptied.
    if (!changed_.wait_for(lock, kDrainTime,
                           [this] { return givingUp_ || (queue_.empty() && dropped_ == 0 && !printing_); })) {
      givingUp_ = true;
    }
  }
  changed_.notify_all();
  thread_.join();
}

void DebugLinePrinter::HandOver(std::string line) {
  {
    std::lock_guard lock(lock_);
    if (givingUp_) return;
    if (queue_.size() >= kQueueLimit) {
      ++dropped_;
      return;
    }
    if (dropped_ > 0) {
      queue_.push_back("(" + std::to_string(dropped_) + " debug lines dropped: the output did not keep up)");
      dropped_ = 0;
    }
    queue_.push_back(std::move(line));
  }
  changed_.notify_all();
}

void DebugLinePrinter::PrintLoop() {
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || givingUp_ || !queue_.empty() || dropped_ > 0; });
    if (queue_.empty() && dropped_ > 0) {
      queue_.push_back("(" + std::to_string(dropped_) + " debug lines dropped: the output did not keep up)");
      dropped_ = 0;
    }
    if (queue_.empty() || givingUp_) {
      changed_.notify_all();
      if (closing_ || givingUp_) return;
      continue;
    }
    std::string line = std::move(queue_.front());
    queue_.pop_front();
    printing_ = true;
    lock.unlock();
    const bool written = Write(Cp932ToUtf8(line) + "\n");
    lock.lock();
    printing_ = false;
    if (!written) {
      // Nobody can be shown anything more: later lines are not even queued.
      givingUp_ = true;
      queue_.clear();
    }
    changed_.notify_all();
  }
}

bool DebugLinePrinter::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    pollfd room{fd_, POLLOUT, 0};
    const int ready = poll(&room, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
      std::lock_guard lock(lock_);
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
