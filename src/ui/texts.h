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
// Shown in the empty input memo: the send key chosen, or that nothing can
// be sent outside a room.
inline constexpr const char* kSendHint = "Shift+Enterで送信";
inline constexpr const char* kEnterSendHint = "Enterで送信（Shift+Enterで改行）";
inline constexpr const char* kOfflineSendHint = "ｽﾚに入っていません。ﾒﾆｭｰの ｽﾚを開く から入ると送れます。";
// Under "ﾒﾆｭｰ": Enter alone sends (off unless chosen).
inline constexpr const char* kEnterSendsMenuItem = "Enterで送信";
// Above the whiteboard outside a room.
inline constexpr const char* kOfflineBoardBanner =
    "ｽﾚに入っていません。描いたものは自分の画面にだけ残り、誰にも送られません。";
// Under "ﾒﾆｭｰ": keeping the chat (UTF-8 text) and the drawing (PNG).
inline constexpr const char* kSaveLogMenuItem = "ログを保存…";
inline constexpr const char* kSaveBoardMenuItem = "ﾎﾜｲﾄﾎﾞｰﾄﾞを保存…";
inline constexpr const char* kLogFileName = "yoriba-log.txt";
inline constexpr const char* kLogFileFilter = "テキスト (*.txt)";
inline constexpr const char* kBoardFileName = "yoriba-whiteboard.png";
inline constexpr const char* kBoardFileFilter = "PNG 画像 (*.png)";
// Asked before a clear goes to the whole room, and before one outside a
// room, which only this window's drawing loses.
inline constexpr const char* kClearQuestion = "みんなのﾎﾜｲﾄﾎﾞｰﾄﾞを消しますか？";
inline constexpr const char* kClearLocalQuestion = "ﾎﾜｲﾄﾎﾞｰﾄﾞを消しますか？（自分の画面だけです）";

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

// The line under which a room's conversation starts in the message log;
// what the log held before stays above it. %1: the date-time text, %2: the
// room's address and port, or the port hosted on.
inline constexpr const char* kJoinedDivider = "── %1 ｽﾚに入りました (%2) ──";
inline constexpr const char* kHostedDivider = "── %1 ｽﾚを立てました (ﾎﾟｰﾄ %2) ──";

// Written into the message log, after the date-time text, when the
// connection ends without the user leaving.
inline constexpr const char* kConnectionLostLine = "ホストとの接続が切れました";

// The guest's own texts in the message log until the room's entry of each
// comes back in its place, and what is told about them.
inline constexpr const char* kWaitingMark = "送信中…";
inline constexpr const char* kNotSentMark = "送信できませんでした";
// After the date-time text: texts wait and the room has said nothing for
// a while; then the first thing that arrived.
inline constexpr const char* kNoAnswerLine = "ﾎｽﾄから返事がありません（接続が切れたかもしれません）";
inline constexpr const char* kAnswerAgainLine = "ﾎｽﾄからまた返事が来ました";
// The room lists this guest under another name; %1: that name.
inline constexpr const char* kRenamedLine =
    "このｽﾚでのｺﾃは「%1」になりました（同じｺﾃの人がいたか、使えないｺﾃでした）";

// The status bar while hosting: the room's token and its copy button.
inline constexpr const char* kRoomTokenLabel = "このｽﾚのﾌｼｱﾅｻﾝ :";

// The status bar while the guest connection is encrypted; %1: the host
// key's fingerprint.
inline constexpr const char* kEncryptedLabel = "暗号化";
inline constexpr const char* kEncryptedToolTip = "このｽﾚとの接続は暗号化されています (TLS)\nﾎｽﾄの鍵: %1";

// The host's list of its guests (under "ﾒﾆｭｰ", while hosting) and the two
// ways of removing one, also offered by a right-click on a name while this
// window is joined to its own room.
inline constexpr const char* kGuestListMenuItem = "参加者一覧…";
inline constexpr const char* kGuestListCaption = "参加者一覧";
inline constexpr const char* kGuestNameColumn = "ｺﾃ";
inline constexpr const char* kGuestAddressColumn = "アドレス";
inline constexpr const char* kGuestEncryptedColumn = "暗号化";
inline constexpr const char* kGuestEncrypted = "TLS";
inline constexpr const char* kKickButton = "ｷｯｸ";
inline constexpr const char* kBanButton = "ｱｸｾｽ禁止";
inline constexpr const char* kCloseButton = "閉じる";

// Under "ﾒﾆｭｰ", while joined: leaving the room, and the question before it
// (the room itself stays open for the others).
inline constexpr const char* kLeaveMenuItem = "ｽﾚから出る";
inline constexpr const char* kLeaveQuestion = "ｽﾚから出る？（´・ω・｀)";

inline constexpr const char* kConfirmCaption = "確認";
inline constexpr const char* kConfirmOk = "OK";
inline constexpr const char* kConfirmCancel = "キャンセル";

// Host dialog.
inline constexpr const char* kHostDialogCaption = "ｽﾚを立てる";
inline constexpr const char* kGlobalIpLabel = "ｸﾞﾛｰﾊﾞﾙIP :";
inline constexpr const char* kPortLabel = "ﾎﾟｰﾄ :";
// Any user may open it: ports below 1024 need the administrator's rights.
inline constexpr const char* kDefaultPort = "4000";
inline constexpr const char* kTokenLabel = "ﾌｼｱﾅｻﾝ :";
inline constexpr const char* kMakeTokenButton = "ﾌｼｱﾅｻﾝを作る";
// Copies the token shown as an invite link (yoriba:...).
inline constexpr const char* kCopyInviteLinkButton = "ﾘﾝｸをｺﾋﾟｰ";
// The copy button's caption for a moment after a copy.
inline constexpr const char* kCopiedButton = "ｺﾋﾟｰしました";
inline constexpr const char* kOkButton = "おｋ";
inline constexpr const char* kCancelButton = "やめる";
inline constexpr const char* kOpenRouterPortCheckBox = "ﾙｰﾀｰのﾎﾟｰﾄを開ける (UPnP)";
inline constexpr const char* kTlsCheckBox = "暗号化する (TLS)";
inline constexpr const char* kWebCheckBox = "ブラウザからの参加を受け付ける";
inline constexpr const char* kGuestFromBrowser = " (ブラウザ)";
inline constexpr const char* kCopyWebAddressButton = "ページのURLをｺﾋﾟｰ";
inline constexpr const char* kRefusePlainCheckBox = "暗号化していない接続を断る";
// Joins the room just hosted at once, under the join dialog's nickname.
inline constexpr const char* kJoinHostedRoomCheckBox = "立てたｽﾚに自分も入る";
// An IPv6 address with a zone id in the address field; the address follows.
inline constexpr const char* kZoneIdRefused =
    "%から後ろ（ゾーンID）はこのマシンの中でしか通じないので、ﾌｼｱﾅｻﾝには入れられません。"
    "%から後ろを消してください:";

// Asked when a room would be hosted with the address field empty and no
// address is known: the machine's own addresses are offered.
inline constexpr const char* kNoAddressCaption = "ｱﾄﾞﾚｽがありません";
inline constexpr const char* kNoAddressQuestion =
    "ｱﾄﾞﾚｽが空です。このﾌｼｱﾅｻﾝでは誰も入れません。ｸﾞﾛｰﾊﾞﾙIPを調べて入れてください。"
    "同じﾈｯﾄﾜｰｸの人だけを呼ぶなら、このﾊﾟｿｺﾝのｱﾄﾞﾚｽを選べます。";
// The same once a room opened without an address got none from the router.
inline constexpr const char* kNoAddressOpenQuestion =
    "ｱﾄﾞﾚｽが空で、ﾙｰﾀｰからもｱﾄﾞﾚｽがもらえませんでした。このﾌｼｱﾅｻﾝでは誰も入れません。"
    "同じﾈｯﾄﾜｰｸの人だけを呼ぶなら、このﾊﾟｿｺﾝのｱﾄﾞﾚｽをﾌｼｱﾅｻﾝに入れられます。";
inline constexpr const char* kUseAddressOpenButton = "このｱﾄﾞﾚｽにする";
inline constexpr const char* kKeepNoAddressButton = "このままにする";
inline constexpr const char* kUseAddressButton = "このｱﾄﾞﾚｽで立てる";
inline constexpr const char* kNoAddressButton = "ｱﾄﾞﾚｽなしで立てる";
inline constexpr const char* kBackButton = "戻る";

// The Message page, after the date-time text, on what the home router did
// with the room's port. %1: the port; with kPortMapped the outside address
// and port, with kReservedOutside the router's outside address.
inline constexpr const char* kPortMappedNotice = "ﾙｰﾀｰのﾎﾟｰﾄを開けました。ｲﾝﾀｰﾈｯﾄからは %1 で入れます。";
inline constexpr const char* kPortRefusedNotice =
    "ﾙｰﾀｰがﾎﾟｰﾄ %1 を開けるのを断りました。ﾙｰﾀｰの設定で UPnP を有効にするか、ﾎﾟｰﾄを手で開けてください。";
inline constexpr const char* kNoRouterNotice =
    "ﾎﾟｰﾄを開けられるﾙｰﾀｰが見つからず、ﾎﾟｰﾄ %1 は開いていません。ｲﾝﾀｰﾈｯﾄから入ってもらうには、"
    "ﾙｰﾀｰの設定でﾎﾟｰﾄを手で開けてください。";
inline constexpr const char* kNoOutsideAddressNotice =
    "ﾙｰﾀｰが外側のｱﾄﾞﾚｽを教えてくれませんでした（ﾎﾟｰﾄ %1）。";
inline constexpr const char* kReservedOutsideNotice =
    "ﾙｰﾀｰの外側のｱﾄﾞﾚｽ %1 はﾌﾟﾛﾊﾞｲﾀﾞｰの NAT の内側のｱﾄﾞﾚｽです。ｲﾝﾀｰﾈｯﾄからは IPv4 では入れないかもしれません。";
// Added when the room's token still names no address.
inline constexpr const char* kTokenWithoutAddressNotice =
    "ﾌｼｱﾅｻﾝにｱﾄﾞﾚｽが入っていないので、このままでは誰も入れません。ｸﾞﾛｰﾊﾞﾙIPを入れてｽﾚを立て直してください。";

// Join dialog.
inline constexpr const char* kJoinDialogCaption = "ｽﾚを開く";
inline constexpr const char* kNicknameLabel = "ｺﾃ :";
inline constexpr const char* kDefaultNicknameField = "名無しさん";
inline constexpr const char* kJoinOwnRoomButton = "ｼﾞｻｸｼﾞｴﾝする";

// Error sentences: what happened and what to try, shown above the error's
// own message.
inline constexpr const char* kBadTokenSentence =
    "ﾌｼｱﾅｻﾝが正しくありません。ｽﾚを立てた人からもらった YR か YS で始まる ﾌｼｱﾅｻﾝ か "
    "yoriba: で始まるﾘﾝｸを、欠けないようにそのまま貼り付けてください。";
inline constexpr const char* kBadPortSentence =
    "ﾎﾟｰﾄは 1 から 65535 までの数字で入れてください（例えば 4000）。";
inline constexpr const char* kRefusedSentence =
    "ｽﾚにつながりませんでした。ｽﾚがもう閉じているか、ﾌｼｱﾅｻﾝが古いのかもしれません。"
    "ｽﾚを立てた人に確かめてください。";
inline constexpr const char* kNoAnswerSentence =
    "ｽﾚを立てた人のﾊﾟｿｺﾝから返事がありません。ｸﾞﾛｰﾊﾞﾙIPが合っているか、ﾙｰﾀｰでﾎﾟｰﾄが"
    "開いているか、ｽﾚを立てた人に確かめてもらってください。";
inline constexpr const char* kHostUnknownSentence =
    "ﾌｼｱﾅｻﾝのｱﾄﾞﾚｽが見つかりません。ﾈｯﾄﾜｰｸにつながっているか確かめて、"
    "ｽﾚを立てた人にｱﾄﾞﾚｽを確かめてもらってください。";
inline constexpr const char* kNetworkUnreachableSentence =
    "ﾈｯﾄﾜｰｸにつながっていません。このﾊﾟｿｺﾝのﾈｯﾄﾜｰｸの接続を確かめてください。";
inline constexpr const char* kConnectionLostSentence =
    "ｽﾚとの接続が切れました。ﾒﾆｭｰの ｽﾚを開く からもう一度入ってください。";
inline constexpr const char* kLowPortSentence =
    "1024 より小さいﾎﾟｰﾄは管理者の権限がないと開けません。1024 以上のﾎﾟｰﾄ（例えば 4000）にしてください。";
inline constexpr const char* kPortInUseSentence =
    "このﾎﾟｰﾄはもう他のﾌﾟﾛｸﾞﾗﾑが使っています。別のﾎﾟｰﾄにするか、そのﾌﾟﾛｸﾞﾗﾑを終わらせてください。";
inline constexpr const char* kNotJoinedSentence =
    "接続していません。ﾒﾆｭｰの ｽﾚを開く でｽﾚに入ってから送ってください。書いた文はそのまま残っています。";
inline constexpr const char* kNoHostAddressSentence =
    "このﾌｼｱﾅｻﾝにはﾎｽﾄのｱﾄﾞﾚｽが入っていません。ｽﾚを立てた人に、ｸﾞﾛｰﾊﾞﾙIPを入れた "
    "ﾌｼｱﾅｻﾝを作り直してもらってください。";
inline constexpr const char* kNoTlsInRoomSentence =
    "このｽﾚは暗号化していません。ﾌｼｱﾅｻﾝが古いのかもしれません。ﾎｽﾄに新しいﾌｼｱﾅｻﾝをもらってください。";
inline constexpr const char* kKeyMismatchSentence =
    "ﾌｼｱﾅｻﾝの鍵とﾎｽﾄの鍵が違います。別のｽﾚか、ﾌｼｱﾅｻﾝが古いのかもしれません。"
    "ﾎｽﾄに新しいﾌｼｱﾅｻﾝをもらってください。";
inline constexpr const char* kTlsFailedSentence =
    "暗号化した接続ができませんでした。ｽﾚを立てた人にｽﾚが開いているか確かめて、"
    "ﾎｽﾄに新しいﾌｼｱﾅｻﾝをもらってください。";
// %1: the longest message in bytes, that is half-width characters.
inline constexpr const char* kMessageTooLongSentence =
    "ﾒｯｾｰｼﾞが長すぎて送れません。一度に送れるのは半角で %1 文字（全角ならその半分）までです。"
    "分けて送ってください。";
// Any other failed socket call; %1: the system's error number.
inline constexpr const char* kSocketErrorSentence =
    "ﾈｯﾄﾜｰｸのｴﾗｰが起きました（ｴﾗｰ番号 %1）。ﾈｯﾄﾜｰｸの接続を確かめて、もう一度試してください。";
inline constexpr const char* kNoResourcesSentence =
    "このﾊﾟｿｺﾝで開ける接続やﾒﾓﾘが足りなくなりました。他のﾌﾟﾛｸﾞﾗﾑを終わらせてから、もう一度試してください。";
inline constexpr const char* kStopTimeoutSentence =
    "ｽﾚを閉じるのに時間がかかっています。少し待ってから、もう一度 ｽﾚを立てる を選んで閉じてください。";
inline constexpr const char* kHostKeySentence =
    "暗号化に使う鍵を用意できませんでした。ﾎｰﾑﾌｫﾙﾀﾞに書き込めるか確かめるか、暗号化しないでｽﾚを立ててください。";
inline constexpr const char* kDrawingErrorSentence =
    "ﾎﾜｲﾄﾎﾞｰﾄﾞに届いた線が読めませんでした。読めたところまでは描いてあります。";
// %1: the file's path.
inline constexpr const char* kSaveFailedSentence =
    "%1 に保存できませんでした。保存先のﾌｫﾙﾀﾞがあるか、書き込めるか確かめてください。";
// An error no sentence above explains.
inline constexpr const char* kUnexpectedErrorSentence =
    "思いがけないｴﾗｰが起きました。もう一度試してください。続くときは、詳細のﾒｯｾｰｼﾞで調べてみてください。";

}  // namespace yoriba::ui_texts
