#pragma once

// The texts the user reads on screen, in UTF-8. Texts that also travel on
// the wire live with the protocol, as Shift-JIS bytes. Half-width katakana
// stay half-width.

#include <array>

namespace yoriba::ui_texts {

inline constexpr const char* kWindowCaption = "Yoriba";
inline constexpr const char* kMenu = "ﾒﾆｭｰ";
inline constexpr const char* kHostMenuItem = "ｽﾚを立てる";
inline constexpr const char* kJoinMenuItem = "ｽﾚを開く";
inline constexpr const char* kClearMenuItem = "ﾎﾜｲﾄﾎﾞｰﾄﾞあぼん";
inline constexpr const char* kMessagePage = "Message";
inline constexpr const char* kWhiteBoardPage = "WhiteBoard";
inline constexpr const char* kDebugPage = "Debug";
inline constexpr const char* kSendButton = "送る";
// Shown in the empty input memo.
inline constexpr const char* kSendHint = "Shift+Enterで送信";
// Under "ﾒﾆｭｰ": keeping the chat (UTF-8 text) and the drawing (PNG).
inline constexpr const char* kSaveLogMenuItem = "ログを保存…";
inline constexpr const char* kSaveBoardMenuItem = "ﾎﾜｲﾄﾎﾞｰﾄﾞを保存…";
inline constexpr const char* kLogFileName = "yoriba-log.txt";
inline constexpr const char* kLogFileFilter = "テキスト (*.txt)";
inline constexpr const char* kBoardFileName = "yoriba-whiteboard.png";
inline constexpr const char* kBoardFileFilter = "PNG 画像 (*.png)";
// Asked before a clear goes to the whole room.
inline constexpr const char* kClearQuestion = "みんなのﾎﾜｲﾄﾎﾞｰﾄﾞを消しますか？";

// Shown in the message log when the window opens: how to host, publish the
// token, join with it, and join one's own room.
inline constexpr std::array<const char*, 13> kInstructionLines = {
    "やあ　（´・ω・｀)",
    "ようこそ、Yoribaへ。",
    "この説明はサービスだから、まず読んで落ち着いて欲しい。",
    "",
    "ｽﾚを立てるには ｸﾞﾛｰﾊﾞﾙIPｱﾄﾞﾚｽ を調べて適当な ﾎﾟｰﾄ に穴を開けてね。",
    "ｸﾞﾛｰﾊﾞﾙIPｱﾄﾞﾚｽ と ﾎﾟｰﾄ を設定したら、ﾌｼｱﾅｻﾝ を作ってね。",
    "ﾌｼｱﾅｻﾝ は暗号化されているからたぶん安全だよ。",
    "準備ができたら おｋ して、みんなに ﾌｼｱﾅｻﾝ を公開しよう！（´・ω・｀)b",
    "",
    "ｽﾚを開くには誰かが公開した ﾌｼｱﾅｻﾝ が必要だよ。",
    "ﾌｼｱﾅｻﾝ を拾ったら、ｺﾃ を付けて おｋ しよう！（´・ω・｀)b",
    "",
    "自分が立てたｽﾚには ｼﾞｻｸｼﾞｴﾝ で入れるよ！（´・ω・｀)b",
};

// Asked before leaving a room.
inline constexpr const char* kLeaveQuestion = "なんでｽﾚすぐ閉じちゃうん？（´・ω・｀)";

inline constexpr const char* kConfirmCaption = "確認";
inline constexpr const char* kConfirmOk = "OK";
inline constexpr const char* kConfirmCancel = "キャンセル";

// Host dialog.
inline constexpr const char* kHostDialogCaption = "ｽﾚを立てる";
inline constexpr const char* kGlobalIpLabel = "ｸﾞﾛｰﾊﾞﾙIP :";
inline constexpr const char* kPortLabel = "ﾎﾟｰﾄ :";
inline constexpr const char* kDefaultPort = "23";
inline constexpr const char* kTokenLabel = "ﾌｼｱﾅｻﾝ :";
inline constexpr const char* kMakeTokenButton = "ﾌｼｱﾅｻﾝを作る";
// Copies the token shown as an invite link (yoriba:...).
inline constexpr const char* kCopyInviteLinkButton = "ﾘﾝｸをｺﾋﾟｰ";
inline constexpr const char* kOkButton = "おｋ";
inline constexpr const char* kCancelButton = "やめる";
inline constexpr const char* kOpenRouterPortCheckBox = "ﾙｰﾀｰのﾎﾟｰﾄを開ける (UPnP)";

// Join dialog.
inline constexpr const char* kJoinDialogCaption = "ｽﾚを開く";
inline constexpr const char* kNicknameLabel = "ｺﾃ :";
inline constexpr const char* kDefaultNicknameField = "名無しさん";
inline constexpr const char* kJoinOwnRoomButton = "ｼﾞｻｸｼﾞｴﾝする";

}  // namespace yoriba::ui_texts
