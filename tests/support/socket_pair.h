#pragma once

// Two ends of one TCP connection on 127.0.0.1, for tests of what runs over
// a socket (a transport, a TLS session) without a listener of the
// program's own.

#include <utility>

namespace yoriba::test {

// {host's end, guest's end}; the caller closes both.
std::pair<int, int> ConnectedPair();

}  // namespace yoriba::test
