#include "ui/error_sentence.h"

#include <cerrno>
#include <charconv>
#include <string_view>

#include "guest/message_limit.h"
#include "guest/room_guest.h"
#include "tls/tls_session.h"
#include "token/port_text.h"
#include "token/token_field.h"
#include "ui/screen_text.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

// The number of a socket layer's "Socket Error # <number>" message, or 0.
int SocketErrorNumber(std::string_view message) {
  constexpr std::string_view kPrefix = "Socket Error # ";
  if (!message.starts_with(kPrefix)) return 0;
  message.remove_prefix(kPrefix.size());
  int number = 0;
  std::from_chars(message.data(), message.data() + message.size(), number);
  return number;
}

const char* SentenceForSocketError(int number) {
  switch (number) {
    case ECONNREFUSED:
      return ui_texts::kRefusedSentence;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return ui_texts::kNoAnswerSentence;
    case ENETUNREACH:
    case ENETDOWN:
      return ui_texts::kNetworkUnreachableSentence;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return ui_texts::kConnectionLostSentence;
    case EACCES:
      return ui_texts::kLowPortSentence;
    case EADDRINUSE:
      return ui_texts::kPortInUseSentence;
    default:
      return nullptr;
  }
}

// The socket layer's other messages.
const char* SentenceForMessage(std::string_view message) {
  if (const int number = SocketErrorNumber(message)) return SentenceForSocketError(number);
  if (message.starts_with("Host not found")) return ui_texts::kHostUnknownSentence;
  if (message.starts_with("Could not bind socket. Address and port are already in use")) {
    return ui_texts::kPortInUseSentence;
  }
  if (message.starts_with("Could not bind socket. Port ")) return ui_texts::kBadPortSentence;
  // The connect's own range test: the port came from the token.
  if (message.starts_with("Port ") && message.find("is not between") != std::string_view::npos) {
    return ui_texts::kBadTokenSentence;
  }
  if (message.starts_with("Connection Closed Gracefully") || message.starts_with("Not Connected")) {
    return ui_texts::kConnectionLostSentence;
  }
  return nullptr;
}

}  // namespace

QString ErrorSentence(const std::exception& error) {
  if (dynamic_cast<const UnreadableToken*>(&error)) return QString::fromUtf8(ui_texts::kBadTokenSentence);
  if (dynamic_cast<const BadPortText*>(&error)) return QString::fromUtf8(ui_texts::kBadPortSentence);
  if (dynamic_cast<const NotJoined*>(&error)) return QString::fromUtf8(ui_texts::kNotJoinedSentence);
  // The room's own words, as a plain guest reads them.
  if (const auto* refused = dynamic_cast<const RefusedByRoom*>(&error)) return ScreenText(refused->Reason());
  if (dynamic_cast<const NoTlsInRoom*>(&error)) return QString::fromUtf8(ui_texts::kNoTlsInRoomSentence);
  if (dynamic_cast<const NoHostAddress*>(&error)) return QString::fromUtf8(ui_texts::kNoHostAddressSentence);
  if (dynamic_cast<const KeyMismatch*>(&error)) return QString::fromUtf8(ui_texts::kKeyMismatchSentence);
  // The guest's handshake; the host key's own errors name their file instead.
  if (dynamic_cast<const TlsError*>(&error) && std::string_view(error.what()).starts_with("TLS handshake")) {
    return QString::fromUtf8(ui_texts::kTlsFailedSentence);
  }
  if (dynamic_cast<const MessageTooLong*>(&error)) {
    return QString::fromUtf8(ui_texts::kMessageTooLongSentence).arg(LongestMessageLength());
  }
  return QString::fromUtf8(SentenceForMessage(error.what()));
}

}  // namespace yoriba
