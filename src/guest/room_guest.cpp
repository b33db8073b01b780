#include "guest/room_guest.h"

#include "codec/base64.h"
#include "guest/guest_view.h"
#include "guest/received_text.h"
#include "net/tcp_client.h"
#include "protocol/fixed_texts.h"
#include "text/trim.h"

namespace yoriba {
namespace {

// How long one tick waits for more of a line; keeps the UI thread free.
constexpr int kReadWaitMs = 5;

}  // namespace

struct RoomGuest::Impl {
  explicit Impl(GuestView& v) : view(v) {}
  GuestView& view;
  TcpClient client;
  bool polling = false;
};

RoomGuest::RoomGuest(GuestView& view) : impl_(std::make_unique<Impl>(view)) {
  impl_->client.OnConnected = [this] { TCPClConnected(); };
  impl_->client.OnDisconnected = [this] { TCPClDisconnected(); };
}

RoomGuest::~RoomGuest() = default;

void RoomGuest::Connect(const std::string& host, int32_t port) {
  impl_->client.Host = host;
  impl_->client.Port = port;
  impl_->client.Connect();
}

bool RoomGuest::Connected() { return impl_->client.Connected(); }

void RoomGuest::Disconnect() { impl_->client.Disconnect(); }

void RoomGuest::SendLine(std::string_view text) {
  if (!impl_->client.Connected()) return;
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return;
  impl_->client.WriteLine(EncodeString(trimmed));
}

void RoomGuest::Poll() {
  if (impl_->polling) return;
  impl_->polling = true;
  struct BusyUntilReturn {
    bool& busy;
    ~BusyUntilReturn() { busy = false; }
  } busyUntilReturn{impl_->polling};

  if (!impl_->client.Connected()) return;
  std::string text;
  try {
    text = DecodeString(impl_->client.ReadLine(kReadWaitMs).value_or(std::string()));
  } catch (const std::exception&) {
    // A line that cannot be read or decoded is dropped; the next tick reads on.
    text.clear();
  }
  try {
    ActOnReceivedText(text, impl_->view);
  } catch (const std::exception& error) {
    impl_->view.ReportError(error);
  }
}

void RoomGuest::TCPClConnected() {
  if (Nickname.empty()) Nickname = std::string(kDefaultNickname);
  SendLine(Nickname);
}

void RoomGuest::TCPClDisconnected() {
  impl_->view.SetJoinedMark(impl_->client.Connected());
  impl_->view.ReplaceNicknames({});
}

}  // namespace yoriba
