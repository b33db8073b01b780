// The main window's widgets: the menu, the three pages, the input area
// under them and the status bar, with their sizes, fonts and tab order.

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/encryption_lock.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/room_token_bar.h"
#include "ui/send_memo.h"
#include "ui/texts.h"
#include "ui/board_page.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

constexpr int kSplitterWidth = 4;
constexpr int kInputAreaHeight = 98;
constexpr int kNicknameListWidth = 103;
// The strip that holds the send button: the least the input area shrinks to.
constexpr int kButtonStripHeight = 41;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Lines the Debug page keeps.
constexpr int kDebugPageLines = 20000;

QPlainTextEdit* ReadOnlyLog(QWidget* parent, const QFont& font) {
  auto* log = new QPlainTextEdit(parent);
  log->setReadOnly(true);
  log->setFont(font);
  log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return log;
}

}  // namespace

void TForm1::BuildLayout() {
  InstallFontSubstitutes();
  setWindowTitle(Text(ui_texts::kWindowCaption));
  setFont(PixelFont(kPGothicFace, 12));
  BuildMenu();
  BuildPages();
  BuildInputArea();

  Splitter2 = new QSplitter(Qt::Vertical, this);
  Splitter2->setHandleWidth(kSplitterWidth);
  Splitter2->setChildrenCollapsible(false);
  Splitter2->addWidget(PageControl1);
  Splitter2->addWidget(Panel1);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  setCentralWidget(Splitter2);
  // Shown while hosting (the token) or joined over TLS (the lock).
  TokenBar = new RoomTokenBar(this);
  statusBar()->addWidget(TokenBar, 1);
  Lock = new EncryptionLock(this);
  statusBar()->addPermanentWidget(Lock);
  statusBar()->hide();
  // 633 x 481 outside with the frame of the original platform.
  resize(625, 454);
  Splitter2->setSizes({454 - kInputAreaHeight, kInputAreaHeight});

  setTabOrder(SendMsg, SendBtn);
  setTabOrder(SendBtn, PageControl1);
  setTabOrder(PageControl1, MsgLog);
  setTabOrder(MsgLog, LoginUsr);
  SendMsg->setFocus();
}

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  menu1 = MainMenu1->addMenu(Text(ui_texts::kMenu));
  Server1 = menu1->addAction(Text(ui_texts::kHostMenuItem));
  Server1->setCheckable(true);
  Client1 = menu1->addAction(Text(ui_texts::kJoinMenuItem));
  Client1->setCheckable(true);
  Leave1 = menu1->addAction(Text(ui_texts::kLeaveMenuItem));
  Leave1->setEnabled(false);
  GuestList1 = menu1->addAction(Text(ui_texts::kGuestListMenuItem));
  GuestList1->setEnabled(false);
  menu1->addSeparator();
  SaveLog1 = menu1->addAction(Text(ui_texts::kSaveLogMenuItem));
  SaveBoard1 = menu1->addAction(Text(ui_texts::kSaveBoardMenuItem));
  menu1->addSeparator();
  EnterSends1 = menu1->addAction(Text(ui_texts::kEnterSendsMenuItem));
  EnterSends1->setCheckable(true);
  N1 = MainMenu1->addAction(Text(ui_texts::kClearMenuItem));
}

void TForm1::BuildPages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setTabPosition(QTabWidget::South);

  TabSheet2 = new QWidget(PageControl1);
  Splitter1 = new QSplitter(Qt::Horizontal, TabSheet2);
  Splitter1->setHandleWidth(kSplitterWidth);
  Splitter1->setChildrenCollapsible(false);
  MsgLog = ReadOnlyLog(Splitter1, PixelFont(kUiGothicFace, 16));
  QPalette logColours = MsgLog->palette();
  logColours.setColor(QPalette::Base, QColor(239, 239, 239));
  MsgLog->setPalette(logColours);
  QStringList instructions;
  for (const char* line : ui_texts::kInstructionLines) instructions << Text(line);
  MsgLog->setPlainText(instructions.join(u'\n') + u'\n');
  LoginUsr = new QListWidget(Splitter1);
  LoginUsr->setFont(PixelFont(kUiGothicFace, 12));
  LoginUsr->setSelectionMode(QAbstractItemView::SingleSelection);
  LoginUsr->setSortingEnabled(false);
  LoginUsr->setContextMenuPolicy(Qt::CustomContextMenu);
  Splitter1->addWidget(MsgLog);
  Splitter1->addWidget(LoginUsr);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({625 - kNicknameListWidth - kSplitterWidth, kNicknameListWidth});
  auto* messageLayout = new QVBoxLayout(TabSheet2);
  messageLayout->setContentsMargins(0, 0, 0, 0);
  messageLayout->addWidget(Splitter1);

  WhiteBoard = new BoardPage(board_, PageControl1);
  Image1 = WhiteBoard->Image;

  TabSheet1 = new QWidget(PageControl1);
  DbgLog = ReadOnlyLog(TabSheet1, PixelFont(kPGothicFace, 11));
  // A room that runs for weeks must not grow the page without end: the
  // oldest lines go first.
  DbgLog->setMaximumBlockCount(kDebugPageLines);
  auto* debugLayout = new QVBoxLayout(TabSheet1);
  debugLayout->setContentsMargins(0, 0, 0, 0);
  debugLayout->addWidget(DbgLog);

  PageControl1->addTab(TabSheet2, Text(ui_texts::kMessagePage));
  PageControl1->addTab(WhiteBoard, Text(ui_texts::kWhiteBoardPage));
  PageControl1->addTab(TabSheet1, Text(ui_texts::kDebugPage));
  // The instructions greet the user on the Message page.
  PageControl1->setCurrentWidget(TabSheet2);
}

void TForm1::BuildInputArea() {
  Panel1 = new QWidget(this);
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  Panel2 = new QWidget(Panel1);
  panel1Layout->addWidget(Panel2);

  auto* panel2Layout = new QHBoxLayout(Panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  panel2Layout->setSpacing(0);
  SendMsg = new SendMemo(Panel2);
  SendMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  SendMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SendMsg->setPlaceholderText(Text(ui_texts::kSendHint));
  Panel3 = new QWidget(Panel2);
  Panel3->setFixedWidth(111);
  panel2Layout->addWidget(SendMsg, 1);
  panel2Layout->addWidget(Panel3);

  auto* panel3Layout = new QVBoxLayout(Panel3);
  panel3Layout->setContentsMargins(0, 0, 0, 0);
  panel3Layout->addStretch(1);
  Panel4 = new QWidget(Panel3);
  Panel4->setFixedHeight(kButtonStripHeight);
  panel3Layout->addWidget(Panel4);
  SendBtn = new QPushButton(Text(ui_texts::kSendButton), Panel4);
  // A substituted font may need more than the 97 x 25 the caption had.
  const QFontMetrics metrics(SendBtn->font());
  const QSize button = QSize(metrics.horizontalAdvance(SendBtn->text()) + 16, metrics.height() + 8).expandedTo(QSize(97, 25));
  SendBtn->setGeometry(8, 8, button.width(), button.height());
  Panel3->setFixedWidth(std::max(111, button.width() + 14));
  Panel4->setFixedHeight(std::max(kButtonStripHeight, button.height() + 16));
  SendBtn->setAutoDefault(false);
  SendBtn->setDefault(false);
}

// A small window gives the pages (the log) the space first: the input area
// takes at most a third of the height, down to its button's strip.
void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const QList<int> sizes = Splitter2->sizes();
  if (sizes.size() != 2) return;
  const int total = sizes[0] + sizes[1];
  const int most = std::max(Panel4->minimumHeight(), total / 3);
  if (sizes[1] > most) Splitter2->setSizes({total - most, most});
}

}  // namespace yoriba
