#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "guest/room_guest.h"
#include "guest/send_keys.h"
#include "host/room_host.h"
#include "hosting/hosting_session.h"
#include "hosting/local_addresses.h"
#include "portmap/global_ipv6.h"
#include "protocol/fixed_texts.h"
#include "text/date_time.h"
#include "tls/host_key.h"
#include "token/token.h"
#include "token/token_field.h"
#include "ui/address_question.h"
#include "ui/board_page.h"
#include "ui/confirm_box.h"
#include "ui/encryption_lock.h"
#include "ui/error_box.h"
#include "ui/fonts.h"
#include "ui/guest_list_dialog.h"
#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/log_pane.h"
#include "ui/message_log.h"
#include "ui/portmap_notice.h"
#include "ui/room_token_bar.h"
#include "ui/save_files.h"
#include "ui/screen_text.h"
#include "ui/send_memo.h"
#include "ui/sent_text_marks.h"
#include "ui/texts.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

constexpr int kPollIntervalMs = 100;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// "host:port", an IPv6 address in brackets.
QString RoomAddressText(const std::string& host, int32_t port) {
  const QString address = ScreenText(host);
  return (address.contains(u':') ? u'[' + address + u']' : address) + u':' + QString::number(port);
}

// Shift-JIS texts into a log pane as one edit: a burst costs one layout.
void AppendScreenTexts(QPlainTextEdit& log, const std::vector<std::string>& texts) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(texts.size()));
  for (const std::string& text : texts) lines << ScreenText(text);
  AppendToLog(log, lines);
}

// The character a key event types. Enter types a carriage return whatever
// text the platform attaches to it.
char32_t TypedCharacter(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return U'\r';
  const QString text = event.text();
  return text.isEmpty() ? 0 : text.toUcs4().value(0);
}

// A menu item shows a check mark that only the program sets: Qt toggles a
// checkable item when it is chosen, so the handler first puts back what the
// item showed.
template <typename Handler>
void OnChosen(QAction* item, QWidget* window, Handler handler) {
  QObject::connect(item, &QAction::triggered, window, [item, window, handler](bool checked) {
    if (item->isCheckable()) item->setChecked(!checked);
    RunGuarded(window, handler);
  });
}

}  // namespace

TForm1::TForm1(std::string tokenKey)
    : tokenKey_(std::move(tokenKey)),
      confirm_(AskConfirmation),
      askSavePath_([this](const QString& caption, const QString& suggestedName, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, suggestedName, filter);
      }) {
  BuildLayout();
  messageLog_ = std::make_unique<MessageLog>(*MsgLog);

  Timer1 = new QTimer(this);
  Timer1->setInterval(kPollIntervalMs);

  FormCreate();
  sentTextMarks_ = std::make_unique<SentTextMarks>(*messageLog_, CurrentDateTimeText);
  guest_->UseSentTextView(*sentTextMarks_);
  ConnectHandlers();
  Timer1->start();
}

TForm1::~TForm1() {
  // The hosting and the host first: their threads hand debug lines to this
  // window until they have ended.
  hosting_.reset();
  host_.reset();
}

void TForm1::ConnectHandlers() {
  OnChosen(Server1, this, [this] { Server1Click(); });
  OnChosen(Client1, this, [this] { Client1Click(); });
  OnChosen(Leave1, this, [this] { Leave1Click(); });
  connect(EnterSends1, &QAction::toggled, this, &TForm1::ShowSendHint);
  // Ctrl+Tab and Ctrl+Shift+Tab go through the pages from anywhere in the
  // window, as in a browser; the input memo would take them otherwise.
  const auto turnPage = [this](int step) {
    const int count = PageControl1->count();
    PageControl1->setCurrentIndex((PageControl1->currentIndex() + step + count) % count);
  };
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Tab}) {
    connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this, [turnPage] { turnPage(1); });
  }
  for (const QKeyCombination keys : {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab}) {
    connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this, [turnPage] { turnPage(-1); });
  }
  OnChosen(N1, this, [this] { N1Click(); });
  OnChosen(SaveLog1, this, [this] { SaveLog1Click(); });
  OnChosen(SaveBoard1, this, [this] { SaveBoard1Click(); });
  OnChosen(GuestList1, this, [this] { GuestList1Click(); });
  connect(LoginUsr, &QListWidget::customContextMenuRequested, this, &TForm1::LoginUsrContextMenu);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::ShowUnread);
  connect(SendBtn, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { SendBtnClick(); }); });
  SendMsg->OnKeyDown = [this](QKeyEvent* event) {
    RunGuarded(this, [&] { SendMsgKeyDown(event); });
  };
  SendMsg->OnKeyPress = [this](QKeyEvent* event) {
    // A send that failed still takes its Enter.
    bool swallow = true;
    RunGuarded(this, [&] { swallow = SendMsgKeyPress(event); });
    return swallow;
  };
  connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded(this, [this] { Timer1Timer(); }); });
  connect(Image1, &WhiteboardImage::MouseDown, this, [this](Qt::MouseButton button, int x, int y) {
    RunGuarded(this, [&] { Image1MouseDown(button, x, y); });
  });
  connect(Image1, &WhiteboardImage::MouseMove, this, [this](int x, int y) {
    RunGuarded(this, [&] { Image1MouseMove(x, y); });
  });
  connect(Image1, &WhiteboardImage::MouseUp, this, [this](Qt::MouseButton button, int x, int y) {
    RunGuarded(this, [&] { Image1MouseUp(button, x, y); });
  });
}

void TForm1::UseDialogs(TForm2& hostDialog, TForm3& joinDialog) {
  form2_ = &hostDialog;
  form3_ = &joinDialog;
  form2_->UseHostKey([this] { return HostKeyFingerprint(); });
  form2_->UseStart([this] { return StartHosting(); });
  form3_->UseJoin([this] { JoinFromDialog(); });
}

void TForm1::SetConfirmation(Confirmation ask) { confirm_ = std::move(ask); }

void TForm1::SetSavePathQuestion(SavePathQuestion ask) { askSavePath_ = std::move(ask); }

void TForm1::FormCreate() {
  RoomHost::Callbacks callbacks;
  callbacks.confirm = [this](std::string_view question) { return confirm_(ScreenText(question)); };
  callbacks.handOverDebugLine = [this](std::string line) { HandOverDebugLine(std::move(line)); };
  callbacks.dateTimeText = CurrentDateTimeText;
  host_ = std::make_unique<RoomHost>(std::move(callbacks));
  guest_ = std::make_unique<RoomGuest>(*this);
  ShowJoined(false);
}

void TForm1::closeEvent(QCloseEvent* event) { FormClose(event); }

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) ShowUnread();
}

bool TForm1::LogInView() const {
  return isActiveWindow() && !isMinimized() && PageControl1->currentWidget() == TabSheet2;
}

// What is in view is seen.
void TForm1::ShowUnread() {
  if (LogInView()) unread_.Seen();
  setWindowTitle(unread_.Title(Text(ui_texts::kWindowCaption)));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), unread_.TabText(Text(ui_texts::kMessagePage)));
}

void TForm1::FormClose(QCloseEvent* event) {
  bool stopped = false;
  RunGuarded(this, [&] { stopped = !hosting_ || hosting_->Stop(); });
  if (stopped) {
    hosting_.reset();  // waits for the router to remove the mapping
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm1::Server1Click() {
  if (Server1->isChecked()) {
    if (hosting_) hosting_->Stop();
    ShowHosting();
  } else if (form2_->Open() == FixedDialog::kOk) {
    // The room started as the dialog closed (StartHosting).
    ShowHosting();
    // The room's conversation shows only to a guest of it.
    if (form2_->GetJoinHostedRoom() && !guest_->Connected()) JoinOwnRoom();
  }
}

bool TForm1::StartHosting() {
  HostingSession::Plan plan;
  plan.port = form2_->GetPort();
  plan.address = form2_->GetGlobalIP();
  if (form2_->GetTls()) plan.tlsKeyFile = DesktopHostKeyPath();
  plan.refusePlain = form2_->GetRefusePlain();
  plan.openRouterPort = form2_->GetOpenRouterPort();
  plan.web = form2_->GetWeb();
  // Without an address and without the router to find one, the token would
  // let nobody in: a global IPv6 address stands in, else the person is asked.
  if (plan.address.empty() && !plan.openRouterPort) {
    std::optional<std::string> address = GlobalIpv6Address();
    if (!address) address = AskForAddress(AddressQuestion::When::kBeforeOpening, form2_, OfferedLocalAddresses());
    if (!address) return false;
    if (!address->empty()) form2_->Edit2->setText(QString::fromStdString(*address));
    plan.address = *address;
  }
  hosting_.reset();  // the last room's mapping is removed first
  hosting_ = std::make_unique<HostingSession>(
      *host_, std::move(plan), tokenKey_,
      [this](const std::string& address) {
        QMetaObject::invokeMethod(this, [this, address] { OutsideAddressFound(address); }, Qt::QueuedConnection);
      },
      [this](const PortmapOutcome& outcome) {
        QMetaObject::invokeMethod(this, [this, outcome] { PortmapTold(outcome); }, Qt::QueuedConnection);
      });
  StartRoomInLog(ui_texts::kHostedDivider, QString::number(host_->BoundPort()));
  return true;
}

void TForm1::PortmapTold(const PortmapOutcome& outcome) {
  if (!hosting_ || !host_->Active()) return;  // a room already stopped
  const bool tokenHasAddress = !hosting_->Address().empty();
  AppendToLog(*MsgLog, ScreenText(CurrentDateTimeText()) + u' ' + PortmapNotice(outcome, tokenHasAddress));
  using Result = PortmapOutcome::Result;
  if (tokenHasAddress || (outcome.result != Result::kNoRouter && outcome.result != Result::kNoOutsideAddress)) return;
  // The router was the room's last hope of an address.
  const std::optional<std::string> address =
      AskForAddress(AddressQuestion::When::kRoomOpen, this, OfferedLocalAddresses());
  if (address && !address->empty() && hosting_ && host_->Active()) hosting_->UseAddress(*address);
}

void TForm1::ShowHosting() {
  Server1->setChecked(host_->Active());
  GuestList1->setEnabled(host_->Active());
  ShowRoomToken();
}

void TForm1::GuestList1Click() {
  if (!guestList_) guestList_ = new GuestListDialog(*host_, [this](const QString& question) { return confirm_(question); }, this);
  guestList_->show();
  guestList_->raise();
  guestList_->activateWindow();
}

void TForm1::LoginUsrContextMenu(const QPoint& position) {
  const QListWidgetItem* item = LoginUsr->itemAt(position);
  if (!item || !joinedOwnRoom_ || !Client1->isChecked() || !host_->Active()) return;
  // The list shows what this window received; the host's own list says who
  // that is. A guest still logging in has no name to pick it by.
  for (const RoomHost::Guest& guest : host_->Guests()) {
    if (guest.name == kLoggingIn || ChatText(guest.name) != item->text()) continue;
    if (guest.own) return;  // the window's own guest is never removed
    QMenu menu(this);
    AddGuestRemovalActions(menu, *host_, guest.id, confirm_);
    menu.exec(LoginUsr->viewport()->mapToGlobal(position));
    return;
  }
}

const std::string& TForm1::HostKeyFingerprint() {
  if (!hostKeyFingerprint_) hostKeyFingerprint_ = LoadOrMakeHostKey(DesktopHostKeyPath()).fingerprint;
  return *hostKeyFingerprint_;
}

void TForm1::ShowRoomToken() {
  const bool active = host_->Active() && hosting_;
  if (active) {
    TokenBar->ShowToken(hosting_->RoomToken());
    TokenBar->ShowWebAddress(hosting_->WebAddress());
  }
  TokenBar->setVisible(active);
  statusBar()->setVisible(active || !Lock->isHidden());
}

// The router's outside address is in the room's token now; the host
// dialog offers it for the next room too.
void TForm1::OutsideAddressFound(const std::string& address) {
  form2_->TakeFoundAddress(address);
  ShowRoomToken();
}

void TForm1::Client1Click() {
  if (Client1->isChecked()) {
    Leave1Click();
    return;
  }
  // OK joined as the dialog closed (JoinFromDialog).
  if (form3_->Open() == FixedDialog::kYes && Server1->isChecked()) JoinOwnRoom();
  SetJoinedMark(guest_->Connected());
}

void TForm1::JoinFromDialog() {
  guest_->Nickname = form3_->GetNickname();
  const TokenTarget target = ReadTokenField(form3_->GetToken(), tokenKey_);
  guest_->Connect(target.host, target.port, target.fingerprint);
  // A token may lead to this window's own room too: known there by the
  // connection's ends, which match nothing elsewhere.
  host_->SpareOwnGuest(guest_->Ends());
  joinedOwnRoom_ = false;
  // The divider follows only a connection that is up: a join that fails
  // adds nothing, and the log keeps everything either way.
  StartRoomInLog(ui_texts::kJoinedDivider, RoomAddressText(target.host, target.port));
  SetJoinedMark(guest_->Connected());
}

void TForm1::JoinOwnRoom() {
  guest_->Nickname = form3_->GetNickname();
  // Over TLS too when the room has it: it may take nothing else.
  guest_->Connect("localhost", host_->BoundPort(), host_->TlsFingerprint());
  host_->SpareOwnGuest(guest_->Ends());  // never removed from its own room
  joinedOwnRoom_ = true;
  StartRoomInLog(ui_texts::kJoinedDivider, RoomAddressText("localhost", host_->BoundPort()));
  SetJoinedMark(guest_->Connected());
}

// Leaving ends this window's part in the room; a room it hosts goes on.
void TForm1::Leave1Click() {
  if (guest_->Connected() && confirm_(Text(ui_texts::kLeaveQuestion))) guest_->Disconnect();
  SetJoinedMark(guest_->Connected());
}

void TForm1::StartRoomInLog(const char* divider, const QString& room) {
  messageLog_->AppendDivider(Text(divider).arg(ScreenText(CurrentDateTimeText()), room));
}

void TForm1::N1Click() {
  // A clear that goes to the room wipes everyone's drawing; outside a room
  // it still wipes this one's: asked first either way.
  if (!confirm_(Text(guest_->Connected() ? ui_texts::kClearQuestion : ui_texts::kClearLocalQuestion))) return;
  ClearWhiteboard();
  Image1->repaint();
  guest_->SendLine(kClearMessage);
}

void TForm1::SendBtnClick() {
  // A text that is refused stays in the memo: the error leaves before it is
  // emptied.
  guest_->SendTyped(MemoTextToSend(SendMsg->toPlainText()));
  SendMsg->clear();
  SendMsg->setFocus();  // the next text is typed straight away
}

void TForm1::SaveLog1Click() {
  const QString path =
      askSavePath_(Text(ui_texts::kSaveLogMenuItem), Text(ui_texts::kLogFileName), Text(ui_texts::kLogFileFilter));
  if (!path.isEmpty()) SaveLogText(messageLog_->SavedText(), path);
}

void TForm1::SaveBoard1Click() {
  const QString path = askSavePath_(Text(ui_texts::kSaveBoardMenuItem), Text(ui_texts::kBoardFileName),
                                    Text(ui_texts::kBoardFileFilter));
  if (!path.isEmpty()) SaveBoardImage(board_.Image(), path);
}

void TForm1::SendMsgKeyDown(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  NoteSendKey(SendMsg->Tag,
              {.enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter,
               .shift = modifiers.testFlag(Qt::ShiftModifier),
               .ctrl = modifiers.testFlag(Qt::ControlModifier),
               .alt = modifiers.testFlag(Qt::AltModifier),
               .composing = SendMsg->Composing()},
              EnterSends1->isChecked() ? SendKey::kEnter : SendKey::kShiftEnter);
}

bool TForm1::SendMsgKeyPress(QKeyEvent* event) {
  if (!TakeShiftEnter(SendMsg->Tag, TypedCharacter(*event))) return false;
  SendBtnClick();
  return true;
}

void TForm1::Timer1Timer() { guest_->Poll(); }

void TForm1::Image1MouseDown(Qt::MouseButton button, int x, int y) {
  if (button == Qt::LeftButton) board_.Press(x, y);
}

void TForm1::Image1MouseMove(int x, int y) {
  if (!board_.Drawing) return;
  const std::optional<std::string> piece = board_.Move(x, y);
  Image1->update();
  if (piece) guest_->SendLine(*piece);
}

void TForm1::Image1MouseUp(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton || !board_.Drawing) return;
  const std::optional<std::string> piece = board_.Release(x, y);
  Image1->update();
  if (piece) guest_->SendLine(*piece);
}

void TForm1::AppendMessages(const std::vector<std::string>& texts) {
  messageLog_->Append(texts);
  if (unread_.Arrived(static_cast<int>(texts.size()), LogInView())) {
    ShowUnread();
    QApplication::alert(this);
  }
}

void TForm1::ReplaceNicknames(const std::vector<std::string>& names) {
  QStringList items;
  items.reserve(static_cast<qsizetype>(names.size()));
  for (const std::string& name : names) items << ChatText(name);
  LoginUsr->clear();
  LoginUsr->addItems(items);
}

void TForm1::SetJoinedMark(bool joined) {
  Client1->setChecked(joined);
  Lock->ShowHostKey(joined ? guest_->HostFingerprint() : std::string());
  ShowRoomToken();
  ShowJoined(joined);
}

void TForm1::ShowJoined(bool joined) {
  Leave1->setEnabled(joined);
  WhiteBoard->ShowJoined(joined);
  ShowSendHint();
}

void TForm1::ShowSendHint() {
  const char* hint = !Client1->isChecked()       ? ui_texts::kOfflineSendHint
                     : EnterSends1->isChecked() ? ui_texts::kEnterSendHint
                                                : ui_texts::kSendHint;
  SendMsg->setPlaceholderText(Text(hint));
}

void TForm1::ConnectionLost() {
  AppendToLog(*MsgLog, ScreenText(CurrentDateTimeText()) + u' ' + Text(ui_texts::kConnectionLostLine));
}

void TForm1::DrawPiece(std::string_view payload) { board_.DrawPiece(payload); }

void TForm1::DrawStyledPiece(const StyledPiece& piece) { board_.DrawStyledPiece(piece); }

void TForm1::ClearWhiteboard() { board_.Clear(); }

// Painted when the tick returns to the event loop, with whatever else
// changed on the whiteboard meanwhile.
void TForm1::RepaintWhiteboard() { Image1->update(); }

void TForm1::ReportError(const std::exception& error) { ShowErrorBox(this, error); }

void TForm1::AddDebugLine(std::string_view message) {
  HandOverDebugLine(DebugLine(CurrentDateTimeText(), message));
}

void TForm1::HandOverDebugLine(std::string line) {
  // Lines from connection threads wait in the queue for the UI thread; a
  // line from the UI thread itself is shown at once, after those before it.
  const bool wakeUp = debugLines_.Push(std::move(line));
  if (QThread::currentThread() == thread()) {
    DrainDebugLines();
  } else if (wakeUp) {
    QMetaObject::invokeMethod(this, &TForm1::DrainDebugLines, Qt::QueuedConnection);
  }
}

void TForm1::DrainDebugLines() { AppendScreenTexts(*DbgLog, debugLines_.TakeAll()); }

}  // namespace yoriba
