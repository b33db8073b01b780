#pragma once

// Line reads on a connected socket, shared by the server's connections and
// the guest's client, and the guest's whole-line writes (the server's
// connections are written by their writer, net/connection_writer.h).

#include <string>
#include <string_view>

namespace yoriba {

class LineReader;
class Transport;

enum class ReceiveResult { kData, kClosed, kFailed };

// One receive through the transport straight into the reader's free space.
// kClosed on an orderly close, kFailed on an error (errno tells which).
// EAGAIN counts as kData with nothing committed. Requires
// reader.Space() > 0.
ReceiveResult ReceiveInto(Transport& transport, LineReader& reader, bool dontWait);

// Sends text followed by CR LF, whole, through a transport over fd,
// waiting as long as it takes. Never raises SIGPIPE. Returns 0 or the errno
// of the failure.
int SendLine(Transport& transport, int fd, std::string_view text);

}  // namespace yoriba
