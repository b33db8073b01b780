/*
 * Finds the sentence for an exception in two stages. ErrorSentence first tests the exception's
 * type, then passes its text to SentenceForMessage, which matches known wordings and sends
 * numbered socket errors on to SentenceForSocketError. An empty result has two meanings: from
 * SentenceForMessage, that no wording matched; from ErrorSentence, that the message can stand
 * alone. The wordings are matched literally, so a changed message text silently loses its
 * sentence.
 */
#include "ui/error_sentence.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "guest/drawing_error.h"
#include "guest/message_limit.h"
#include "guest/room_guest.h"
#include "tls/tls_session.h"
#include "token/port_text.h"
#include "token/token_field.h"
#include "ui/save_files.h"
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
  // Parsing stops at the first character that is not a digit, so "Socket Error # 111" followed by
  // more text gives 111. Without digits, or with a number too large for int, number keeps its 0.
  std::from_chars(message.data(), message.data() + message.size(), number);
  return number;
}

QString Sentence(const char* utf8) { return QString::fromUtf8(utf8); }

// Groups errno values by what the person can do about them; the number itself is shown just for
// those without a group.
QString SentenceForSocketError(int number) {
  switch (number) {
    case ECONNREFUSED:
      return Sentence(ui_texts::kRefusedSentence);
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return Sentence(ui_texts::kNoAnswerSentence);
    case ENETUNREACH:
    case ENETDOWN:
      return Sentence(ui_texts::kNetworkUnreachableSentence);
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return Sentence(ui_texts::kConnectionLostSentence);
    // Binding a port below 1024 without the rights fails with this code.
    case EACCES:
      return Sentence(ui_texts::kLowPortSentence);
    case EADDRINUSE:
      return Sentence(ui_texts::kPortInUseSentence);
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return Sentence(ui_texts::kNoResourcesSentence);
    default:
      return Sentence(ui_texts::kSocketErrorSentence).arg(number);
  }
}

// The socket layer's other messages, and the invite link's.
QString SentenceForMessage(std::string_view message) {
  // Zero means that the text is no numbered socket message, so the wordings below get their turn.
  // On Linux 111 is ECONNREFUSED and yields the refused sentence.
  if (const int number = SocketErrorNumber(message)) return SentenceForSocketError(number);
  if (message.starts_with("Host not found")) return Sentence(ui_texts::kHostUnknownSentence);
  if (message.starts_with("Could not bind socket. Address and port are already in use")) {
    return Sentence(ui_texts::kPortInUseSentence);
  }
  if (message.starts_with("Could not bind socket. Port ")) return Sentence(ui_texts::kBadPortSentence);
  // The connect's own range test: the port came from the token.
  if (message.starts_with("Port ") && message.find("is not between") != std::string_view::npos) {
    return Sentence(ui_texts::kBadTokenSentence);
  }
  if (message.starts_with("Connection Closed Gracefully") || message.starts_with("Not Connected")) {
    return Sentence(ui_texts::kConnectionLostSentence);
  }
  if (message.starts_with("Could not start the ")) return Sentence(ui_texts::kNoResourcesSentence);
  if (message.starts_with("Terminate Thread Timeout")) return Sentence(ui_texts::kStopTimeoutSentence);
  // A link handed over by a second start of the program.
  if (message.ends_with("is not a Yoriba invite link or connection token")) {
    return Sentence(ui_texts::kBadTokenSentence);
  }
  // A null string tells ErrorSentence that nothing matched.
  return {};
}

// A message with a Shift-JIS character is the program's own Japanese
// already; one without is the platform's or a library's English.
bool InJapanese(std::string_view message) {
  // Where char is signed, a byte such as 0x82 is negative and would never reach 0x80 without the
  // cast.
  return std::any_of(message.begin(), message.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

// The type tests come before the text tests because a type stays reliable when its wording
// changes. Each test returns at once, so the first match decides.
QString ErrorSentence(const std::exception& error) {
  if (dynamic_cast<const UnreadableToken*>(&error)) return Sentence(ui_texts::kBadTokenSentence);
  if (dynamic_cast<const BadPortText*>(&error)) return Sentence(ui_texts::kBadPortSentence);
  if (dynamic_cast<const NotJoined*>(&error)) return Sentence(ui_texts::kNotJoinedSentence);
  // The room's own words, as a plain guest reads them.
  if (const auto* refused = dynamic_cast<const RefusedByRoom*>(&error)) return ScreenText(refused->Reason());
  if (dynamic_cast<const NoTlsInRoom*>(&error)) return Sentence(ui_texts::kNoTlsInRoomSentence);
  if (dynamic_cast<const NoHostAddress*>(&error)) return Sentence(ui_texts::kNoHostAddressSentence);
  if (dynamic_cast<const KeyMismatch*>(&error)) return Sentence(ui_texts::kKeyMismatchSentence);
  // A TlsError with neither wording is not answered in this block; it goes on to the message tests
  // at the end like an error of unlisted type.
  if (dynamic_cast<const TlsError*>(&error)) {
    const std::string_view message = error.what();
    if (message.starts_with("TLS handshake")) return Sentence(ui_texts::kTlsFailedSentence);
    // Hosting with TLS: the host key's file, or making one.
    if (message.find("host key") != std::string_view::npos || message.starts_with("Could not make")) {
      return Sentence(ui_texts::kHostKeySentence);
    }
  }
  if (dynamic_cast<const MessageTooLong*>(&error)) {
    return Sentence(ui_texts::kMessageTooLongSentence).arg(LongestMessageLength());
  }
  if (dynamic_cast<const DrawingError*>(&error)) return Sentence(ui_texts::kDrawingErrorSentence);
  if (const auto* failed = dynamic_cast<const SaveFailed*>(&error)) {
    return Sentence(ui_texts::kSaveFailedSentence).arg(failed->Path());
  }
  const QString sentence = SentenceForMessage(error.what());
  // One return serves two cases: a sentence that was found, or the empty string for a message
  // already in Japanese, which tells the caller to show that message by itself.
  if (!sentence.isEmpty() || InJapanese(error.what())) return sentence;
  return Sentence(ui_texts::kUnexpectedErrorSentence);
}

}  // namespace yoriba
