#pragma once

// The Japanese sentence that tells a person what an error means and what to
// try. It stands above the error's own message, which is kept, so that it
// can still be looked up.

#include <QString>

#include <exception>

namespace yoriba {

// The sentence for an error a person can meet: a token that names no room,
// a port that is no port, the connection refused, unanswered, to an unknown
// host, over no network, or lost, a port below 1024 without the rights, a
// port in use, a message sent outside a room or too long. Empty for any
// other error.
QString ErrorSentence(const std::exception& error);

}  // namespace yoriba
