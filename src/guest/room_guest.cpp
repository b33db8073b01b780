#include "guest/room_guest.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "codec/base64.h"
#include "guest/drawing_error.h"
#include "guest/error_box_pace.h"
#include "guest/guest_view.h"
#include "guest/message_limit.h"
#include "guest/received_text.h"
#include "guest/room_closing.h"
#include "guest/sent_text_view.h"
#include "guest/sent_texts.h"
#include "guest/tick_changes.h"
#include "net/tcp_client.h"
#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "text/trim.h"
#include "tls/tls_session.h"

namespace yoriba {

namespace {

constexpr std::chrono::seconds kHandshakeLimit{15};

}  // namespace
namespace {

// How long a read waits for more of a line; keeps the UI thread free.
constexpr std::chrono::milliseconds kReadWait{5};

// The read's wait after elapsed of the tick: the read limit, cut to what is
// left of the budget (rounded up, so that a last sliver still lets a line
// in flight arrive).
int ReadWaitMs(std::chrono::steady_clock::duration elapsed) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(RoomGuest::kTickBudget - elapsed);
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kReadWait).count());
}

}  // namespace

struct RoomGuest::Impl {
  explicit Impl(GuestView& v) : view(v), changes(v) {}

  // Handles complete lines until none is left or the budget is used.
  // Errors of acting on a line reach the caller.
  void HandleWaitingLines() {
    const auto started = clock();
    std::chrono::steady_clock::duration elapsed{};
    do {
      std::optional<std::string> line;
      try {
        line = client.ReadLine(ReadWaitMs(elapsed));
        if (!line) return;
      } catch (const std::exception&) {
        // A line over the limit is dropped and reading goes on; a connection
        // that ended has run its disconnect handling by now.
        if (!client.Connected()) return;
      }
      if (line) {
        const std::string text = Decoded(*line);
        roomClosing = roomClosing || SaysRoomClosed(text);
        if (!text.empty()) TellArrival(sentTexts.Arrived(text, SentTexts::Clock::now()));
        ActOnReceivedText(text, changes);
      }
      elapsed = clock() - started;
    } while (elapsed < kTickBudget);
  }

  // The marks change at once; a notice shows after what the tick gathered
  // before it.
  void TellArrival(const SentTexts::Arrival& arrival) {
    if (sentView == nullptr) return;
    if (!arrival.lost.empty()) sentView->NotSent(arrival.lost);
    if (arrival.delivered) sentView->Delivered(*arrival.delivered);
    if (arrival.answeredAgain || arrival.renamed) changes.Show();
    if (arrival.answeredAgain) sentView->AnswerAgain();
    if (arrival.renamed) sentView->RenamedByRoom(*arrival.renamed);
  }

  // A drawing error opens the error box only as often as ErrorBoxPace
  // allows; the others go to the debug log.
  void Report(const std::exception& error) {
    const auto* drawing = dynamic_cast<const DrawingError*>(&error);
    if (drawing == nullptr) {
      view.ReportError(error);
    } else if (boxPace.OpensBox()) {
      view.ReportError(error);
      boxPace.BoxClosed();
    } else {
      view.AddDebugLine(drawing->DebugLineMessage());
    }
  }

  // A line that is not Base64 is dropped: it gives the empty text.
  static std::string Decoded(const std::string& line) {
    try {
      return DecodeString(line);
    } catch (const std::exception&) {
      return {};
    }
  }

  GuestView& view;
  TcpClient client;
  TickChanges changes;
  TickClock clock = std::chrono::steady_clock::now;
  ErrorBoxPace boxPace{[this] { return clock(); }};
  std::string hostFingerprint;  // of the connection that is up
  SentTexts sentTexts;
  SentTextView* sentView = nullptr;
  bool polling = false;
  bool leaving = false;  // Disconnect is closing the connection
  // The room said it is closing: its end is no lost connection.
  bool roomClosing = false;
};

RefusedByRoom::RefusedByRoom(std::string reason)
    : std::runtime_error("The room refused the connection before TLS"), reason_(std::move(reason)) {}

NoTlsInRoom::NoTlsInRoom() : std::runtime_error("The room does not take TLS: its greeting came in plain") {}

NoHostAddress::NoHostAddress() : std::runtime_error("Host not found: \"\"") {}

namespace {

// What the room's line in place of TLS means: its greeting, or the reason
// it gives in the greeting's place.
[[noreturn]] void ThrowRoomsAnswer(const std::string& line) {
  std::string text;
  try {
    text = DecodeString(line);
  } catch (const std::exception&) {
    throw TlsError("TLS handshake failed: the host answered with something that is neither TLS nor a room's line");
  }
  const std::optional<ChatEntryParts> parts = SplitChatEntry(text);
  const std::string body = Trim(parts ? parts->body : std::string_view(text));
  if (body == Trim(kGreeting)) throw NoTlsInRoom();
  throw RefusedByRoom(body);
}

}  // namespace

RoomGuest::RoomGuest(GuestView& view) : impl_(std::make_unique<Impl>(view)) {
  impl_->client.OnConnected = [this] { TCPClConnected(); };
  impl_->client.OnDisconnected = [this] { TCPClDisconnected(); };
}

RoomGuest::~RoomGuest() = default;

void RoomGuest::Connect(const std::string& host, int32_t port, const std::string& fingerprint) {
  impl_->client.Host = host;
  impl_->client.Port = port;
  impl_->client.Secure = nullptr;
  if (!fingerprint.empty()) {
    impl_->client.Secure = [fingerprint](int fd) {
      // A host that takes the connection and never answers must not hold
      // the window for ever.
      return ConnectSecurely(fd, fingerprint, std::chrono::steady_clock::now() + kHandshakeLimit);
    };
  }
  if (Trim(host).empty()) throw NoHostAddress();
  impl_->roomClosing = false;
  try {
    impl_->client.Connect();
  } catch (const LineInsteadOfTls& answer) {
    ThrowRoomsAnswer(answer.Line());
  }
  impl_->hostFingerprint = fingerprint;
}

bool RoomGuest::Connected() { return impl_->client.Connected(); }

const std::string& RoomGuest::HostFingerprint() const { return impl_->hostFingerprint; }

ConnectionEnds RoomGuest::Ends() const { return impl_->client.Ends(); }

void RoomGuest::Disconnect() {
  impl_->leaving = true;
  struct LeftWhenDone {
    bool& leaving;
    ~LeftWhenDone() { leaving = false; }
  } leftWhenDone{impl_->leaving};
  impl_->client.Disconnect();
}

void RoomGuest::SendLine(std::string_view text) {
  if (!impl_->client.Connected()) return;
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return;
  impl_->client.WriteLine(EncodeString(trimmed));
}

void RoomGuest::SendTyped(std::string_view text) {
  if (Trim(text).empty()) return;
  if (!Connected()) throw NotJoined();
  CheckMessageLength(text);
  SendLine(text);
  const std::string sent = Trim(text);
  const std::optional<uint64_t> mark = impl_->sentTexts.Sent(sent, SentTexts::Clock::now());
  if (mark && impl_->sentView != nullptr) impl_->sentView->ShowWaiting(*mark, sent);
}

void RoomGuest::UseSentTextView(SentTextView& view) { impl_->sentView = &view; }

void RoomGuest::Poll() {
  if (impl_->polling) return;
  impl_->polling = true;
  struct BusyUntilReturn {
    bool& busy;
    ~BusyUntilReturn() { busy = false; }
  } busyUntilReturn{impl_->polling};

  if (!impl_->client.Connected()) return;
  try {
    impl_->HandleWaitingLines();
    if (impl_->sentTexts.SilenceBegan(SentTexts::Clock::now()) && impl_->sentView != nullptr) {
      impl_->changes.Show();
      impl_->sentView->NoAnswer();
    }
  } catch (const std::exception& error) {
    // The error is shown over what came before it. The time it stays on
    // screen is the user's, so the tick ends with it.
    impl_->changes.Show();
    impl_->Report(error);
    return;
  }
  impl_->changes.Show();
}

void RoomGuest::UseTickClock(TickClock clock) { impl_->clock = std::move(clock); }

void RoomGuest::TCPClConnected() {
  if (Nickname.empty()) Nickname = std::string(kDefaultNickname);
  SendLine(Nickname);
  impl_->sentTexts.Connected(Trim(Nickname), SentTexts::Clock::now());
}

void RoomGuest::TCPClDisconnected() {
  // Inside a tick: what the tick handled shows first, so that the list is
  // emptied after the last roster, not before it.
  impl_->changes.Show();
  impl_->hostFingerprint.clear();
  impl_->view.SetJoinedMark(impl_->client.Connected());
  impl_->view.ReplaceNicknames({});
  const std::vector<uint64_t> unsent = impl_->sentTexts.Ended();
  if (!unsent.empty() && impl_->sentView != nullptr) impl_->sentView->NotSent(unsent);
  if (!impl_->leaving && !impl_->roomClosing) impl_->view.ConnectionLost();
}

}  // namespace yoriba
