#pragma once

// Whole-line writes and line reads on a connected socket, shared by the
// server's connections and the guest's client.

#include <string>
#include <string_view>

namespace yoriba {

class LineReader;
class Transport;

// Sends text followed by CR LF, whole, on a blocking socket: one send call
// when the socket takes it all, more on partial writes. Never raises SIGPIPE. Returns 0, or the errno of the failure.
int SendLine(int fd, std::string_view text);

enum class ReceiveResult { kData, kClosed, kFailed };

// One recv straight into the reader's free space. kClosed on an orderly
// close, kFailed on an error (errno tells which). With dontWait, EAGAIN
// counts as kData with nothing committed. Requires reader.Space() > 0.
ReceiveResult ReceiveInto(int fd, LineReader& reader, bool dontWait);

// The same through a transport.
ReceiveResult ReceiveInto(Transport& transport, LineReader& reader, bool dontWait);

// Sends text followed by CR LF, whole, through a transport over fd,
// waiting as long as it takes. Returns 0 or the errno of the failure.
int SendLine(Transport& transport, int fd, std::string_view text);

}  // namespace yoriba
