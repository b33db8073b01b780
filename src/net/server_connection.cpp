#include "net/server_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include "net/line_io.h"

namespace yoriba {

ServerConnection::ServerConnection(TcpServer& server, int fd, std::string localAddress)
    : server_(server), fd_(fd), localAddress_(std::move(localAddress)) {}

ServerConnection::~ServerConnection() { ::close(fd_); }

bool ServerConnection::ReadLine(std::string& line) {
  for (;;) {
    switch (reader_.Next(line)) {
      case LineReader::Status::kLine:
        return true;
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
}

}  // namespace yoriba
