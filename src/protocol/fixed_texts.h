#pragma once

// The fixed Shift-JIS texts that travel on the wire, as bytes.

#include <string_view>

namespace yoriba {

extern const std::string_view kHostVoice;        // 神の声
extern const std::string_view kLoggingIn;        // Logging In
extern const std::string_view kArrivalSuffix;    // " ｷﾀ━━━━(ﾟ∀ﾟ)━━━━ !!!!!"
extern const std::string_view kDepartureSuffix;  // " ⊂二二二（　＾ω＾）二⊃ﾌﾞｰﾝ"
extern const std::string_view kGreeting;         // three lines joined by CR LF
extern const std::string_view kDefaultNickname;  // 名無しさん
extern const std::string_view kRoomFull;         // 満員です（´・ω・｀)
// Said to a connection refused for its address's sake.
extern const std::string_view kTooManyFromAddress;  // 同じアドレスからの接続が多すぎます（´・ω・｀)
extern const std::string_view kConnectingTooFast;   // 接続が速すぎます。少し待ってからどうぞ（´・ω・｀)
extern const std::string_view kAccessBanned;        // アクセス禁止です（´・ω・｀)
// After the name of a guest the host removed.
extern const std::string_view kKickedSuffix;     // "さんはｷｯｸされました"
// Said to a guest alone just before the host ends its connection.
extern const std::string_view kKickedNotice;     // ｷｯｸされました
extern const std::string_view kBannedNotice;     // ｱｸｾｽ禁止になりました
// Said to everyone just before the host closes the room on purpose.
extern const std::string_view kRoomClosed;       // ｽﾚが閉じられました
// Said to a plain connection where the room takes TLS only.
extern const std::string_view kEncryptionRequired;  // 暗号化した接続でどうぞ（´・ω・｀)
extern const std::string_view kClearedSuffix;    // "さんがﾎﾜｲﾄﾎﾞｰﾄﾞをあぼんしました"

// Control messages: "@" name ":" payload.
extern const std::string_view kClientsCommand;   // CLIENTS
extern const std::string_view kDrawCommand;      // DRAW
extern const std::string_view kClearCommand;     // CLR
extern const std::string_view kStrokeCommand;    // STROKE
extern const std::string_view kRosterPrefix;     // @CLIENTS:
extern const std::string_view kDrawPrefix;       // @DRAW:
extern const std::string_view kClearMessage;     // @CLR:
extern const std::string_view kStrokePrefix;     // @STROKE:

}  // namespace yoriba
