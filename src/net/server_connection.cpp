#include "net/server_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "net/line_io.h"

namespace yoriba {

ServerConnection::ServerConnection(int fd, LinePacer pacer) : fd_(fd), pacer_(pacer) {}

ServerConnection::~ServerConnection() { ::close(fd_); }

bool ServerConnection::ReadLine(std::string& line) {
  for (;;) {
    switch (reader_.Next(line)) {
      case LineReader::Status::kLine:
        for (;;) {
          const LinePacer::Clock::duration wait = pacer_.Take(LinePacer::Clock::now());
          if (wait == LinePacer::Clock::duration::zero()) return true;
          // Asks for no event: poll returns early only when the connection
          // is shut down or broken, which ends the wait and the read.
          pollfd closed{fd_, 0, 0};
          const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
          if (poll(&closed, 1, static_cast<int>(waitMs)) > 0 || !Open()) return false;
        }
      case LineReader::Status::kTooLong:
        return false;
      case LineReader::Status::kNeedMore:
        break;
    }
    if (ReceiveInto(fd_, reader_, false) != ReceiveResult::kData) return false;
  }
}

void ServerConnection::Close() {
  open_.store(false);
  ::shutdown(fd_, SHUT_RDWR);
  std::lock_guard lock(queueLock_);
  std::deque<OwnLine>().swap(queued_);
}

void ServerConnection::Abort() {
  const linger reset{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  Close();  // the reset follows when the descriptor is closed
}

std::string ServerConnection::LocalAddress() const {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
      inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) {
    return {};
  }
  return text;
}

void ServerConnection::StartAt(std::shared_ptr<BroadcastLog::Block> block, uint64_t position) {
  block_ = std::move(block);
  logSent_.store(position);
}

void ServerConnection::QueueOwn(OutgoingLine line, uint64_t position) {
  ownBytes_ += line->size();
  std::lock_guard lock(queueLock_);
  queued_.push_back(OwnLine{position, std::move(line)});
  ownQueued_.store(true);
}

void ServerConnection::TakeQueued() {
  // A line queued before a broadcast the writer has seen shows here; one
  // queued later comes with a notification of its own.
  if (!ownQueued_.load()) return;
  std::lock_guard lock(queueLock_);
  ownQueued_.store(false);
  if (sending_.empty()) {
    sending_.swap(queued_);
  } else {
    for (OwnLine& line : queued_) sending_.push_back(std::move(line));
    queued_.clear();
  }
}

size_t ServerConnection::Gather(iovec* parts, size_t maxParts, uint64_t logEnd) const {
  size_t count = 0;
  uint64_t position = logSent_.load(std::memory_order_relaxed);
  const BroadcastLog::Block* block = block_.get();
  size_t own = 0;
  size_t offset = sentOfFirst_;
  while (count < maxParts) {
    if (own < sending_.size() && sending_[own].position == position) {
      const std::string& line = *sending_[own].line;
      parts[count++] = iovec{const_cast<char*>(line.data()) + offset, line.size() - offset};
      offset = 0;
      ++own;
      continue;
    }
    // An own line queued after the log end was read waits for the next turn.
    const uint64_t stop = own < sending_.size() ? std::min(logEnd, sending_[own].position) : logEnd;
    if (position >= stop) break;
    while (block->End() <= position) block = block->Next().get();
    const uint64_t until = std::min(stop, block->End());
    parts[count++] = iovec{const_cast<char*>(block->At(position)), static_cast<size_t>(until - position)};
    position = until;
  }
  return count;
}

void ServerConnection::Sent(size_t bytes, uint64_t logEnd) {
  uint64_t logSent = logSent_.load(std::memory_order_relaxed);
  while (bytes > 0) {
    if (!sending_.empty() && sending_.front().position == logSent) {
      const size_t size = sending_.front().line->size();
      const size_t rest = size - sentOfFirst_;
      if (bytes < rest) {
        sentOfFirst_ += bytes;
        break;
      }
      bytes -= rest;
      sentOfFirst_ = 0;
      ownBytes_ -= size;
      sending_.pop_front();
      continue;
    }
    const uint64_t stop = sending_.empty() ? logEnd : std::min(logEnd, sending_.front().position);
    const uint64_t step = std::min<uint64_t>(bytes, stop - logSent);
    logSent += step;
    bytes -= static_cast<size_t>(step);
  }
  // A block is left only for a position the log has reached, so its
  // successor is surely linked.
  while (logSent < logEnd && block_->End() <= logSent) block_ = block_->Next();
  logSent_.store(logSent, std::memory_order_relaxed);
}

void ServerConnection::DropQueue() {
  block_.reset();
  std::deque<OwnLine>().swap(sending_);
  sentOfFirst_ = 0;
  std::lock_guard lock(queueLock_);
  std::deque<OwnLine>().swap(queued_);
  ownBytes_ = 0;
}

}  // namespace yoriba
