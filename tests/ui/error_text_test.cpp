/*
 * Checks what the error box says for each kind of error, first the full-stop rule of
 * ErrorBoxMessage alone, then the sentence and the details chosen for an error. Two helpers run a
 * callable that throws and hand what they catch to ErrorBoxPartsOf, which keeps text and details
 * apart, or to ErrorBoxText, which gives one string. The expected originals carry the full stop
 * wherever the rule adds one, so a change to that rule fails tests in both layers.
 */
#include "ui/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "guest/drawing_error.h"
#include "guest/message_limit.h"
#include "guest/room_guest.h"
#include "net/socket_error.h"
#include "protocol/fixed_texts.h"
#include "text/convert_error.h"
#include "text/cp932.h"
#include "tls/tls_session.h"
#include "token/invite_link.h"
#include "token/port_text.h"
#include "token/token_field.h"
#include "token/token_key.h"
#include "ui/save_files.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

// The rule looks at one byte and compares it with "." (0x2E). "e" is 0x65 and gets a stop; ")" is
// 0x29 and a double quote 0x22, so those messages stay as they are, and so does one that already
// ends in a stop.
TEST(ErrorBoxMessage, AppendsAFullStopWhenTheLastByteSortsAfterIt) {
  struct Case {
    const char* name;
    std::string message;
    std::string shown;
  };
  // The slash and hyphen rows hold the boundary from both sides. The Shift_JIS row ends in the
  // trail byte 0x67, which is compared like the letter "g". An empty message has no last byte and
  // must come back empty.
  const Case cases[] = {
      {"Letter", "unexpected size", "unexpected size."},
      {"ClosingParenthesis", "unexpected code($20)", "unexpected code($20)"},
      {"FullStop", "Address and port are already in use.", "Address and port are already in use."},
      {"Quote", "unexpected \"=\"", "unexpected \"=\""},
      {"QuotedEmptyValue", "'' is not a valid integer value", "'' is not a valid integer value."},
      {"Slash", "a/", "a/."},  // "/" is 0x2F, right after "."
      {"Hyphen", "a-", "a-"},  // 0x2D, right before
      {"Digit", "Socket Error # 111", "Socket Error # 111."},
      {"TrailingBlank", "x ", "x "},
      {"TrailingLineBreak", "x\n", "x\n"},
      {"ShiftJisTrailByte", "\x83\x65\x83\x58\x83\x67", "\x83\x65\x83\x58\x83\x67."},
      {"Empty", "", ""},
  };
  for (const Case& c : cases) {
    // All rows share one EXPECT line, so the name is what tells a failing row from the others.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorBoxMessage(c.message), c.shown);
  }
}

// Runs what throws and gives the box's parts for what it threw.
ErrorBoxParts BoxPartsOf(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& error) {
    // The catch is by reference, so the object keeps its own class and is not sliced to
    // std::exception. The parts are built before the handler ends, while the error still exists.
    return ErrorBoxPartsOf(error);
  }
  // ADD_FAILURE records the failure and goes on, which a function returning a value needs; FAIL
  // would return without one. The empty result then fails the caller's comparison too.
  ADD_FAILURE() << "nothing thrown";
  return {};
}

// Runs what throws and gives the box text of what it threw.
QString BoxTextOf(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& error) {
    return ErrorBoxText(error);
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

TEST(ErrorBoxText, EachErrorAPersonMeetsGetsItsSentenceAboveTheOriginalMessage) {
  // The token rows capture this by reference and run only in the loop below, so it has to outlive
  // the table.
  const std::string key(kDefaultTokenKey);
  struct Case {
    const char* name;
    // Called once per row inside BoxTextOf; building the table throws nothing.
    std::function<void()> raise;
    const char* sentence;
    QString original;
  };
  // Class and wording both matter. The two TlsError rows differ only in message yet get different
  // sentences, while "is not a valid integer value" gets one sentence from PortFromText and
  // another as a DrawingError. Port 99999 is a bad token when the range starts at 0 and a bad port
  // when it starts at 1. The socket numbers written out, such as 111 for ECONNREFUSED, are those
  // of Linux.
  const Case cases[] = {
      {"token that is no token", [&] { ReadTokenField("hello", key); }, ui_texts::kBadTokenSentence,
       "'hello' is not a Yoriba invite link or connection token."},
      {"token of the prefix alone", [&] { ReadTokenField("YR", key); }, ui_texts::kBadTokenSentence,
       "'YR' holds no address and port."},
      {"token body of a wrong size", [&] { ReadTokenField("YRabc", key); }, ui_texts::kBadTokenSentence,
       "unexpected size."},
      {"port in a token out of range", [] { throw SocketError("Port 99999 is not between 0 and 65535."); },
       ui_texts::kBadTokenSentence, "Port 99999 is not between 0 and 65535."},
      {"port text", [] { PortFromText("abc"); }, ui_texts::kBadPortSentence,
       "'abc' is not a valid integer value."},
      {"port out of range", [] { PortFromText("99999"); }, ui_texts::kBadPortSentence,
       "Port 99999 is not between 1 and 65535."},
      {"connection refused", [] { throw SocketErrorFromErrno(ECONNREFUSED); }, ui_texts::kRefusedSentence,
       "Socket Error # 111\nConnection refused."},
      {"no answer", [] { throw SocketErrorFromErrno(ETIMEDOUT); }, ui_texts::kNoAnswerSentence,
       "Socket Error # 110\nConnection timed out."},
      {"host unreachable", [] { throw SocketErrorFromErrno(EHOSTUNREACH); }, ui_texts::kNoAnswerSentence,
       "Socket Error # 113\nNo route to host."},
      {"host name unknown",
       [] { throw SocketError("Host not found: \"nowhere.invalid\"\nName or service not known."); },
       ui_texts::kHostUnknownSentence, "Host not found: \"nowhere.invalid\"\nName or service not known."},
      {"network unreachable", [] { throw SocketErrorFromErrno(ENETUNREACH); },
       ui_texts::kNetworkUnreachableSentence, "Socket Error # 101\nNetwork is unreachable."},
      {"connection reset", [] { throw SocketErrorFromErrno(ECONNRESET); }, ui_texts::kConnectionLostSentence,
       "Socket Error # 104\nConnection reset by peer."},
      {"connection closed", [] { throw SocketError("Connection Closed Gracefully."); },
       ui_texts::kConnectionLostSentence, "Connection Closed Gracefully."},
      {"port below 1024", [] { throw SocketErrorFromErrno(EACCES); }, ui_texts::kLowPortSentence,
       "Socket Error # 13\nPermission denied."},
      {"port in use", [] { throw SocketError("Could not bind socket. Address and port are already in use."); },
       ui_texts::kPortInUseSentence, "Could not bind socket. Address and port are already in use."},
      {"sending outside a room", [] { throw NotJoined(); }, ui_texts::kNotJoinedSentence,
       "Not connected to a room."},
      {"token without an address", [] { throw NoHostAddress(); }, ui_texts::kNoHostAddressSentence,
       "Host not found: \"\""},
      {"YS token for a room without TLS", [] { throw NoTlsInRoom(); }, ui_texts::kNoTlsInRoomSentence,
       "The room does not take TLS: its greeting came in plain."},
      {"host key not the token's", [] { throw KeyMismatch(); }, ui_texts::kKeyMismatchSentence,
       "ﾌｼｱﾅｻﾝの鍵とﾎｽﾄの鍵が違います."},
      {"TLS handshake", [] { throw TlsError("TLS handshake failed: error:0A00010B:SSL routines::wrong version number"); },
       ui_texts::kTlsFailedSentence, "TLS handshake failed: error:0A00010B:SSL routines::wrong version number."},
      {"host key file", [] { throw TlsError("Could not write the host key '/nowhere/key.pem': Permission denied"); },
       ui_texts::kHostKeySentence, "Could not write the host key '/nowhere/key.pem': Permission denied."},
      {"too many open files", [] { throw SocketErrorFromErrno(EMFILE); }, ui_texts::kNoResourcesSentence,
       "Socket Error # 24\nToo many open files."},
      {"no thread for the listener", [] { throw SocketError("Could not start the accepting thread: Resource temporarily unavailable"); },
       ui_texts::kNoResourcesSentence, "Could not start the accepting thread: Resource temporarily unavailable."},
      {"stop too slow", [] { throw SocketError("Terminate Thread Timeout"); }, ui_texts::kStopTimeoutSentence,
       "Terminate Thread Timeout."},
      {"link from a second start", [] { TokenFromInvite("yoriba:hello"); }, ui_texts::kBadTokenSentence,
       "'yoriba:hello' is not a Yoriba invite link or connection token."},
      {"stroke that does not draw", [] { throw DrawingError("'x' is not a valid integer value", "1:x:"); },
       ui_texts::kDrawingErrorSentence, "'x' is not a valid integer value."},
      {"English of no known kind", [] { throw EConvertError("unexpected code($20)"); },
       ui_texts::kUnexpectedErrorSentence, "unexpected code($20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole string is compared: the sentence, one line break, then the original, which may
    // itself have two lines, as "Socket Error # 111" and "Connection refused." do.
    EXPECT_EQ(BoxTextOf(c.raise), QString::fromUtf8(c.sentence) + u'\n' + c.original);
  }
}

// A TLS guest turned away before TLS reads the room's own words, and the
// English under the box's details.
TEST(ErrorBoxText, ARefusalBeforeTlsShowsTheRoomsReasonAboveTheDetails) {
  const ErrorBoxParts parts = ErrorBoxPartsOf(RefusedByRoom(std::string(kAccessBanned)));
  // The room's reason is CP932 bytes and has to be converted before it is shown. No sentence of
  // the program's own is put above it.
  EXPECT_EQ(parts.text, QString::fromStdString(Cp932ToUtf8(kAccessBanned)));
  EXPECT_EQ(parts.details, QStringLiteral("The room refused the connection before TLS."));
}

// The table above compares with the same constants the box uses, so it would pass whatever they
// said. This pins the wording of three of them.
TEST(ErrorBoxText, SentencesAreJapaneseAndSayWhatToTry) {
  EXPECT_TRUE(QString::fromUtf8(ui_texts::kBadTokenSentence).startsWith(QString::fromUtf8("ﾌｼｱﾅｻﾝが正しくありません")));
  EXPECT_TRUE(QString::fromUtf8(ui_texts::kNotJoinedSentence).startsWith(QString::fromUtf8("接続していません")));
  // The same range that PortFromText names in its English message.
  EXPECT_TRUE(QString::fromUtf8(ui_texts::kBadPortSentence).contains(QStringLiteral("1 から 65535")));
}

TEST(ErrorBoxText, MessageTooLongSaysHowLongAMessageMayBe) {
  // One byte over the limit is the shortest message that must fail. Each "a" is one byte, so
  // characters and bytes agree here.
  const QString text = BoxTextOf([] { CheckMessageLength(std::string(LongestMessageLength() + 1, 'a')); });
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("ﾒｯｾｰｼﾞが長すぎて送れません。一度に送れるのは半角で ") +
                              QString::number(LongestMessageLength()) + QString::fromUtf8(" 文字")))
      << text.toStdString();
  // The first number is the length tried, limit + 1, and the second the limit itself.
  EXPECT_TRUE(text.endsWith(u'\n' + QStringLiteral("The message is %1 bytes long; at most %2 bytes can be sent.")
                                        .arg(LongestMessageLength() + 1)
                                        .arg(LongestMessageLength())))
      << text.toStdString();
}

// Unknown numbers still say, in Japanese, that the network failed, and
// which number to look up.
TEST(ErrorBoxText, ASocketErrorOfNoKnownKindNamesItsNumber) {
  // EPROTO has no row in the table above, so it falls to the general socket sentence.
  const ErrorBoxParts parts = ErrorBoxPartsOf(SocketErrorFromErrno(EPROTO));
  EXPECT_EQ(parts.text, QString::fromUtf8(ui_texts::kSocketErrorSentence).arg(EPROTO));
  // If the sentence lost its %1, both sides of the comparison above would lose the number alike
  // and still match; this line would not.
  EXPECT_TRUE(parts.text.contains(QString::number(EPROTO))) << parts.text.toStdString();
  EXPECT_TRUE(parts.text.startsWith(QString::fromUtf8("ﾈｯﾄﾜｰｸのｴﾗｰ"))) << parts.text.toStdString();
  EXPECT_EQ(parts.details, QStringLiteral("Socket Error # %1\nProtocol error.").arg(EPROTO));
}

// A file that cannot be written: the path in the sentence, the system's
// reason under the details, both readable (the path may be Japanese).
TEST(ErrorBoxText, AFailedSaveNamesTheFileInJapanese) {
  // The directory does not exist, so the save fails even for a user who may write anywhere.
  const QString path = QString::fromUtf8("/存在しない/ログ.txt");
  const ErrorBoxParts parts = BoxPartsOf([&] { SaveLogText(QStringLiteral("x"), path); });
  EXPECT_EQ(parts.text, QString::fromUtf8(ui_texts::kSaveFailedSentence).arg(path));
  // Only the start is compared, as the reason after the path comes from the system.
  EXPECT_TRUE(parts.details.startsWith(QStringLiteral("Could not save '") + path + u'\''))
      << parts.details.toStdString();
}

// The program's own Japanese needs no sentence above it.
TEST(ErrorBoxText, AMessageInJapaneseShowsAlone) {
  // A plain runtime_error has no kind to go by, which leaves the text itself to show that it is
  // Japanese.
  const ErrorBoxParts parts = ErrorBoxPartsOf(std::runtime_error("\x83\x65\x83\x58\x83\x67"));  // テスト
  // The last byte is 0x67, above 0x2E, so the full-stop rule applies to Japanese as well.
  EXPECT_EQ(parts.text, QString::fromUtf8("テスト."));
  EXPECT_TRUE(parts.details.isEmpty());
}

}  // namespace
}  // namespace yoriba
