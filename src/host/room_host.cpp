#include "host/room_host.h"

#include <algorithm>
#include <mutex>

#include "codec/base64.h"
#include "host/simple_client.h"
#include "host/stop_question.h"
#include "net/socket_layer.h"
#include "net/tcp_server.h"
#include "protocol/chat_entry.h"
#include "protocol/control_message.h"
#include "protocol/fixed_texts.h"
#include "protocol/roster.h"
#include "text/convert_error.h"
#include "text/trim.h"
#include "token/token.h"

namespace yoriba {
namespace {

// How a broadcast text goes out. Only the host's roster messages and the
// guests' relayed control messages are sent as they are; everything else is
// a chat entry, so that no nickname or spoken text can pass for a control
// message.
enum class MessageForm { kChatEntry, kUnwrapped };

std::string Joined(std::string_view first, std::string_view second) {
  std::string text;
  text.reserve(first.size() + second.size());
  text.append(first).append(second);
  return text;
}

}  // namespace

struct RoomHost::Impl {
  explicit Impl(Callbacks givenCallbacks);

  void ApplyListenPort();
  void TCPSvConnect(ServerConnection& thread);
  void TCPSvExecute(ServerConnection& thread);
  void TCPSvDisconnect(ServerConnection& thread);
  void RelayControlMessage(std::string_view text);
  void Broadcast(std::string_view sender, std::string_view text, MessageForm form);
  void BroadcastRoster();
  void SendGreeting(ServerConnection& thread, std::string_view text);
  bool StopHosting();
  void AddDebugLine(std::string_view message);
  bool RosterEmpty() const;

  const Callbacks callbacks;
  int32_t ListenPort = 0;  // the switching (user-interface) thread's own

  // The roster lock. Guards Clients and the Name of every entry. Released
  // before any write to a connection: never held together with the
  // listener's connection-list lock.
  mutable std::mutex rosterLock;
  std::vector<TSimpleClient*> Clients;  // in the order of addition; entries owned by their threads

  // Declared last so that it goes first: its destructor waits for the
  // connection threads, which use everything above.
  TcpServer TCPSv;
};

RoomHost::Impl::Impl(Callbacks givenCallbacks)
    : callbacks(std::move(givenCallbacks)),
      TCPSv({[this](ServerConnection& thread) { TCPSvConnect(thread); },
             [this](ServerConnection& thread) { TCPSvExecute(thread); },
             [this](ServerConnection& thread) { TCPSvDisconnect(thread); }}) {}

void RoomHost::Impl::ApplyListenPort() { TCPSv.SetPort(ListenPort); }

void RoomHost::Impl::TCPSvConnect(ServerConnection& thread) {
  SendGreeting(thread, kGreeting);
  auto client = std::make_unique<TSimpleClient>();
  client->Address = thread.LocalAddress();
  client->Name = kLoggingIn;
  client->Thread = &thread;
  std::lock_guard lock(rosterLock);
  client->Index = static_cast<int32_t>(Clients.size());
  Clients.push_back(client.get());
  thread.Data = client.release();
}

void RoomHost::Impl::TCPSvExecute(ServerConnection& thread) {
  std::string line;
  std::string text;
  if (!thread.ReadLine(line)) {
    thread.Close();
    return;
  }
  try {
    text = DecodeString(line);
  } catch (const EConvertError&) {
    thread.Close();
    return;
  }
  if (text.empty()) {
    thread.Close();
    return;
  }

  auto& client = *static_cast<TSimpleClient*>(thread.Data);
  bool loggingIn;
  {
    std::lock_guard lock(rosterLock);
    // The test is on the name itself: a guest nicknamed "Logging In" logs
    // in again with every line.
    loggingIn = client.Name == kLoggingIn;
    if (loggingIn) client.Name = text;
  }
  if (loggingIn) {
    Broadcast(kHostVoice, Joined(text, kArrivalSuffix), MessageForm::kChatEntry);
    BroadcastRoster();
    AddDebugLine(Joined("Logging In ", text));
  } else if (text.front() == '@') {
    RelayControlMessage(text);
  } else {
    // Only this thread changes its own entry's Name, so reading it here
    // needs no lock.
    Broadcast(client.Name, text, MessageForm::kChatEntry);
  }
}

void RoomHost::Impl::RelayControlMessage(std::string_view text) {
  // The roster is the host's alone to send.
  const std::optional<ControlMessage> message = SplitControlMessage(text);
  if (message && message->name == kClientsCommand) return;
  Broadcast(kHostVoice, text, MessageForm::kUnwrapped);
}

void RoomHost::Impl::TCPSvDisconnect(ServerConnection& thread) {
  std::unique_ptr<TSimpleClient> client(static_cast<TSimpleClient*>(thread.Data));
  std::string name;
  {
    std::lock_guard lock(rosterLock);
    Clients.erase(std::find(Clients.begin(), Clients.end(), client.get()));
    name = client->Name;
  }
  Broadcast(kHostVoice, Joined(name, kDepartureSuffix), MessageForm::kChatEntry);
  BroadcastRoster();
  client.reset();
  thread.Data = nullptr;
}

bool RoomHost::Impl::RosterEmpty() const {
  std::lock_guard lock(rosterLock);
  return Clients.empty();
}

void RoomHost::Impl::Broadcast(std::string_view sender, std::string_view text, MessageForm form) {
  if (RosterEmpty() || !TCPSv.Active()) return;
  const std::string trimmed = Trim(text);
  const std::string message = form == MessageForm::kUnwrapped
                                  ? trimmed
                                  : ChatEntry(sender, callbacks.dateTimeText(), trimmed);
  TCPSv.WriteLineToAll(EncodeString(message));
}

void RoomHost::Impl::BroadcastRoster() {
  if (RosterEmpty() || !TCPSv.Active()) return;
  std::vector<std::string> names;
  {
    std::lock_guard lock(rosterLock);
    names.reserve(Clients.size());
    for (const TSimpleClient* client : Clients) names.push_back(client->Name);
  }
  Broadcast(kHostVoice, Joined(kRosterPrefix, BuildRosterPayload(names)), MessageForm::kUnwrapped);
}

void RoomHost::Impl::SendGreeting(ServerConnection& thread, std::string_view text) {
  const std::string entry = ChatEntry(kHostVoice, callbacks.dateTimeText(), Trim(text));
  TCPSv.WriteLine(thread, EncodeString(entry));
}

bool RoomHost::Impl::StopHosting() {
  if (!RosterEmpty() && TCPSv.Active() && !callbacks.confirm(kStopHostingQuestion)) return false;
  TCPSv.SwitchOff();
  return true;
}

void RoomHost::Impl::AddDebugLine(std::string_view message) {
  std::string line = callbacks.dateTimeText();
  line += ' ';
  line.append(message);
  callbacks.handOverDebugLine(std::move(line));
}

RoomHost::RoomHost(Callbacks callbacks) : impl_(std::make_unique<Impl>(std::move(callbacks))) {}

// The listener's destructor stops hosting and waits for every connection.
RoomHost::~RoomHost() = default;

void RoomHost::Start(int32_t port, std::string_view address, std::string_view tokenKey) {
  impl_->ListenPort = port;
  impl_->ApplyListenPort();
  impl_->TCPSv.SwitchOn();
  AddDebugLine(Joined("Machine:", LocalHostName()));
  AddDebugLine(Joined("SocketVer:", kSocketLayerVersion));
  AddDebugLine(Joined("Address:", MakeToken(address, impl_->ListenPort, tokenKey)));
}

bool RoomHost::StopHosting() { return impl_->StopHosting(); }

bool RoomHost::Active() const { return impl_->TCPSv.Active(); }

int32_t RoomHost::ListenPort() const { return impl_->ListenPort; }

uint16_t RoomHost::BoundPort() const { return impl_->TCPSv.BoundPort(); }

std::vector<std::string> RoomHost::RosterNames() const {
  std::vector<std::string> names;
  std::lock_guard lock(impl_->rosterLock);
  for (const TSimpleClient* client : impl_->Clients) names.push_back(client->Name);
  return names;
}

void RoomHost::AddDebugLine(std::string_view message) { impl_->AddDebugLine(message); }

void RoomHost::SetWriteTimeout(std::chrono::milliseconds timeout) {
  impl_->TCPSv.SetWriteTimeout(timeout);
}

}  // namespace yoriba
