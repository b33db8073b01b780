#pragma once

// The Japanese sentence that tells a person what an error means and what to
// try. It stands above the error's own message, which is kept, so that it
// can still be looked up.

#include <QString>

#include <exception>

namespace yoriba {

// The sentence for an error a person can meet: a token or link that names
// no room, a port that is no port, the connection refused, unanswered, to
// an unknown host, over no network, or lost, any other failed socket call
// (with its number), a port below 1024 without the rights, a port in use,
// the system out of connections, a stop that takes too long, a refusal or
// failure of TLS, the host key, a message sent outside a room or too long,
// a stroke that could not be drawn, a file that could not be saved; a
// general sentence for any other error in English. Empty for an error whose
// message is Japanese already.
QString ErrorSentence(const std::exception& error);

}  // namespace yoriba
