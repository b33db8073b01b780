#pragma once

// What the guest does with one decoded text from the host:
//
//   empty                      nothing
//   "@" name ":" payload       CLIENTS: replace the nickname list with the
//                              payload's lines; DRAW: draw the stroke piece;
//                              STROKE: draw the styled piece if it reads
//                              whole, else nothing; CLR: clear the
//                              whiteboard. Names compare byte
//                              for byte, case included; any other name, the
//                              empty one (no ":") included, is dropped.
//   anything else              appended to the message log

#include <string_view>

namespace yoriba {

class TickChanges;

// Errors of the view (a malformed stroke piece) reach the caller as a
// DrawingError.
void ActOnReceivedText(std::string_view text, TickChanges& changes);

}  // namespace yoriba
