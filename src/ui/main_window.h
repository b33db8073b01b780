#pragma once

// The main window. It builds the widgets and routes every event to the part
// that owns the work: the room host (hosting from the menu), the room guest
// (joining, sending, the poll) and the whiteboard. Component and handler
// names follow the form designer's.

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guest/guest_view.h"
#include "ui/debug_line_queue.h"
#include "ui/unread_count.h"
#include "whiteboard/whiteboard.h"

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;

namespace yoriba {

class GuestListDialog;
struct PortmapOutcome;
class MessageLog;
class HostingSession;
class RoomGuest;
class RoomHost;
class RoomTokenBar;
class SendMemo;
class SentTextMarks;
class TForm2;
class TForm3;
class BoardPage;
class EncryptionLock;
class WhiteboardImage;

class TForm1 : public QMainWindow, public GuestView {
  Q_OBJECT

 public:
  // Asks the user a question (UTF-8); true only for OK.
  using Confirmation = std::function<bool(const QString& question)>;
  // Asks where to save a file; the empty path when the user cancels.
  using SavePathQuestion =
      std::function<QString(const QString& caption, const QString& suggestedName, const QString& filter)>;

  // tokenKey: the token key setting, Shift-JIS.
  explicit TForm1(std::string tokenKey);
  ~TForm1() override;

  // The host and the join dialog, created after the window; both must be
  // given before a menu item is chosen.
  void UseDialogs(TForm2& hostDialog, TForm3& joinDialog);
  // Replaces the confirmation box (the default) as the answerer of questions.
  void SetConfirmation(Confirmation ask);
  // Replaces Qt's file dialog as the answerer of where to save.
  void SetSavePathQuestion(SavePathQuestion ask);

  RoomHost& Host() { return *host_; }
  RoomGuest& Guest() { return *guest_; }
  Whiteboard& Board() { return board_; }
  const Whiteboard& Board() const { return board_; }

  // Event handlers.
  void Server1Click();
  void Client1Click();
  void Leave1Click();
  void N1Click();
  void SaveLog1Click();
  void SaveBoard1Click();
  void GuestList1Click();
  // The right-click on a name: kick or ban, while joined to this window's own room.
  void LoginUsrContextMenu(const QPoint& position);
  void SendBtnClick();
  void SendMsgKeyDown(QKeyEvent* event);
  bool SendMsgKeyPress(QKeyEvent* event);  // true: the character is swallowed
  void Timer1Timer();
  void Image1MouseDown(Qt::MouseButton button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp(Qt::MouseButton button, int x, int y);

  // GuestView
  void AppendMessages(const std::vector<std::string>& texts) override;
  void ReplaceNicknames(const std::vector<std::string>& names) override;
  void SetJoinedMark(bool joined) override;
  void ConnectionLost() override;
  void DrawPiece(std::string_view payload) override;
  void DrawStyledPiece(const StyledPiece& piece) override;
  void ClearWhiteboard() override;
  void RepaintWhiteboard() override;
  void ReportError(const std::exception& error) override;
  void AddDebugLine(std::string_view message) override;

  // Components.
  QMenuBar* MainMenu1;
  QMenu* menu1;
  QAction* Server1;
  QAction* Client1;
  QAction* Leave1;  // enabled while joined
  QAction* EnterSends1;  // Enter alone sends; checked by the user
  QAction* SaveLog1;
  QAction* SaveBoard1;
  QAction* GuestList1;  // the host's list of guests, while hosting
  QAction* N1;
  QSplitter* Splitter2;
  QTabWidget* PageControl1;
  QWidget* TabSheet2;  // "Message"
  QSplitter* Splitter1;
  QPlainTextEdit* MsgLog;
  QListWidget* LoginUsr;
  BoardPage* WhiteBoard;  // "WhiteBoard": the pens above the image, which fits the rest of the page
  WhiteboardImage* Image1;
  QWidget* TabSheet1;  // "Debug"
  QPlainTextEdit* DbgLog;
  QWidget* Panel1;
  QWidget* Panel2;
  QWidget* Panel3;
  QWidget* Panel4;
  SendMemo* SendMsg;
  QPushButton* SendBtn;
  QTimer* Timer1;
  RoomTokenBar* TokenBar;  // in the status bar, shown while hosting
  EncryptionLock* Lock;    // in the status bar, while joined over TLS

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FormCreate();
  void FormClose(QCloseEvent* event);
  void BuildLayout();  // main_window_layout.cpp
  void BuildMenu();
  void BuildPages();
  void BuildInputArea();
  void ConnectHandlers();
  void HandOverDebugLine(std::string line);
  void DrainDebugLines();
  void OutsideAddressFound(const std::string& address);
  // OK in the host dialog: starts the room it describes; false when the
  // person went back to the dialog.
  bool StartHosting();
  void ShowHosting();
  // What the router did with the room's port, on the Message page.
  void PortmapTold(const PortmapOutcome& outcome);  // the menu and the status bar say whether a room is hosted
  // OK in the join dialog: joins the room its token names.
  void JoinFromDialog();
  // Joins the room this window hosts, under the join dialog's nickname.
  void JoinOwnRoom();
  // The menu, the board and the input memo say whether this window is in a
  // room.
  void ShowJoined(bool joined);
  void ShowSendHint();
  void ShowRoomToken();
  // The divider (a text of ui_texts, with the time and room) under which a
  // room's conversation starts.
  void StartRoomInLog(const char* divider, const QString& room);
  bool LogInView() const;
  void ShowUnread();  // clears the count first while the log is in view

  // The fingerprint of the host key of TLS rooms, loaded (or made) on
  // first need.
  const std::string& HostKeyFingerprint();

  const std::string tokenKey_;
  std::optional<std::string> hostKeyFingerprint_;
  Confirmation confirm_;
  SavePathQuestion askSavePath_;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  Whiteboard board_;
  DebugLineQueue debugLines_;
  std::unique_ptr<MessageLog> messageLog_;
  std::unique_ptr<SentTextMarks> sentTextMarks_;  // the guest's own texts in the log
  UnreadCount unread_;
  std::unique_ptr<RoomHost> host_;
  std::unique_ptr<RoomGuest> guest_;
  GuestListDialog* guestList_ = nullptr;  // made when first opened
  // The guest connection went to this window's own room (ｼﾞｻｸｼﾞｴﾝ).
  bool joinedOwnRoom_ = false;
  // The last room hosted; kept after a stop until the router's mapping is
  // removed (next hosting or closing).
  std::unique_ptr<HostingSession> hosting_;
};

}  // namespace yoriba
