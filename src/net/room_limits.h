#pragma once

// What a room holds each guest connection and each guest address to, fixed
// when the listener is made. An address is held to its limits whatever
// number of connections it opens, so that it cannot empty, lock or flood
// the room. The defaults are the room's own; 0 turns an address limit off.

#include <chrono>
#include <cstddef>

namespace yoriba {

struct RoomLimits {
  // A connection further behind than this many bytes (written to it and
  // not yet taken by its socket) is ended.
  size_t sendQueueLimit = 4 * 1024 * 1024;
  // A connection that has had bytes waiting and whose socket has taken none
  // of them for this long is ended.
  std::chrono::milliseconds stallLimit{5000};
  // A connection that has sent no whole line (a guest's nickname) this long
  // after its accept is ended; zero: no deadline.
  std::chrono::milliseconds loginTimeout{std::chrono::seconds(30)};
  // How long the stop waits for the connections' threads to end before it
  // gives up ("Terminate Thread Timeout"): twenty looks 250 ms apart.
  std::chrono::milliseconds stopTimeout{5000};

  // Per address. The lines of all its connections are taken at most at
  // this rate, after a burst of inputBurst; what they send faster waits in
  // their own sockets.
  int inputRate = 20;
  int inputBurst = 100;
  // Likewise their bytes, each line counted with its LF.
  int inputBytes = 32 * 1024;
  int inputByteBurst = 256 * 1024;
  // Connections at once; one more is told why and closed at its accept.
  int maxPerAddress = 8;
  // New connections per minute, after a burst of 10; the others are
  // refused the same way.
  int connectRate = 30;
  // For the room: the lines and bytes taken from all paced addresses
  // together, after a burst; each address that spoke within the last two
  // seconds gets an equal part of rate and burst, on top of its own pace.
  // Every line goes to every guest, so this keeps a crowd of addresses,
  // each within its own pace, within what the writers can deliver.
  int roomInputRate = 1000;
  int roomInputBurst = 2000;
  int roomInputBytes = 1024 * 1024;
  int roomInputByteBurst = 2 * 1024 * 1024;
  // While a guest whose socket has room is owed more than this many bytes,
  // the writers are behind: nothing more is read until they catch up. 0:
  // read regardless.
  size_t readBehindLimit = 1024 * 1024;
  // Per network (an IPv4 /24, an IPv6 /48): the bytes of the roster's
  // names, each with its LF, that its guests may hold together. A quarter
  // of what the roster line holds, so that one network cannot fill the
  // room; a guest past it is told the room is full at its nickname.
  size_t rosterBytesPerNetwork = 3 * 1024;

  // These limits with none per address and no input pace: for many guests
  // from one address (tests, load).
  RoomLimits WithoutAddressLimits() const {
    RoomLimits limits = *this;
    limits.inputRate = 0;
    limits.inputBytes = 0;
    limits.maxPerAddress = 0;
    limits.connectRate = 0;
    limits.rosterBytesPerNetwork = 0;
    return limits;
  }
};

}  // namespace yoriba
