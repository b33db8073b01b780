// What goes to everyone: the guests' lines as RelayOf decides, the board's
// pieces and clears, the host's announcements and the roster.

#include <string>
#include <vector>

#include "codec/base64.h"
#include "host/relay_rule.h"
#include "host/room_host_impl.h"
#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "protocol/line_reader.h"
#include "protocol/roster.h"
#include "text/escape.h"
#include "text/trim.h"

namespace yoriba {

void RoomHost::Impl::RelayLine(std::string_view sender, std::string_view text) {
  const Relay relay = RelayOf(text);
  switch (relay.kind) {
    case Relay::Kind::kChatEntry:
      Broadcast(sender, text, MessageForm::kChatEntry);
      return;
    case Relay::Kind::kControl:
      Broadcast(kHostVoice, text, MessageForm::kUnwrapped);
      return;
    case Relay::Kind::kStroke:
    case Relay::Kind::kClear:
      RelayBoardMessage(sender, text, relay.kind == Relay::Kind::kClear);
      return;
    case Relay::Kind::kNothing:
      if (!relay.refusal.empty()) {
        AddDebugLine(std::string(relay.command) + " from " + EscapeControlBytes(sender) +
                     " not relayed: " + EscapeControlBytes(relay.refusal));
      }
      return;
  }
}

void RoomHost::Impl::RelayBoardMessage(std::string_view sender, std::string_view text, bool clear) {
  {
    MutexLock lock(boardLock);
    std::string line = Broadcast(kHostVoice, text, MessageForm::kUnwrapped);
    if (clear) {
      board.Clear();
    } else if (!line.empty()) {
      board.Append(std::move(line));
    }
  }
  if (clear) Broadcast(kHostVoice, Joined(sender, kClearedSuffix), MessageForm::kChatEntry);
}

// The pieces since the last clear, right after the newcomer's arrival and
// roster; they count against its send-queue limit like any line. A piece relayed
// while the newcomer was logging in reaches it twice, drawn over itself.
void RoomHost::Impl::SendBoard(ServerConnection& connection) {
  MutexLock lock(boardLock);
  for (const std::string& line : board.Lines()) TCPSv.WriteLine(connection, line);
}

// The encoded line queued for everyone; empty when nothing was sent.
std::string RoomHost::Impl::Broadcast(std::string_view sender, std::string_view text, MessageForm form) {
  if (RosterEmpty() || !TCPSv.Active()) return {};
  const std::string trimmed = Trim(text);
  const std::string message = form == MessageForm::kUnwrapped
                                  ? trimmed
                                  : ChatEntry(sender, callbacks.dateTimeText(), trimmed);
  std::string line = EncodeString(message);
  // Every guest would drop a line past the limit (the CR counts): it is
  // not worth sending to anyone.
  if (line.size() + 1 > kMaxLineLength) {
    AddDebugLine("Line from " + EscapeControlBytes(sender) + " not relayed: " + std::to_string(line.size() + 1) +
                 " bytes, more than a guest reads");
    return {};
  }
  TCPSv.WriteLineToAll(line);
  return line;
}

void RoomHost::Impl::BroadcastRoster(bool untilQueued) { rosterSchedule.Changed(untilQueued); }

void RoomHost::Impl::SendRoster() {
  if (RosterEmpty() || !TCPSv.Active()) return;
  std::vector<std::string> names;
  {
    MutexLock lock(rosterLock);
    names = Clients.NamesForRoster();
  }
  Broadcast(kHostVoice, Joined(kRosterPrefix, BuildRosterPayload(names)), MessageForm::kUnwrapped);
}

}  // namespace yoriba
