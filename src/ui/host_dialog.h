#pragma once

// The host dialog: the global IP address and the port of the room to host,
// the button that makes the connection token to publish, and whether to
// open the port on the home router, and whether the room takes TLS (its
// token then pins the host key) and refuses guests without it. OK starts
// the room while the dialog is still open, so that a room that cannot start
// leaves everything typed in place, the field at fault in focus.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/copy_link_button.h"
#include "ui/fixed_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yoriba {

class TForm2 : public FixedDialog {
  Q_OBJECT

 public:
  // tokenKey: the token key setting, Shift-JIS.
  TForm2(std::string tokenKey, QWidget* owner);

  // Edit2 trimmed, Shift-JIS.
  std::string GetGlobalIP() const;
  // Throws EConvertError for an address that cannot go into a token: an
  // IPv6 address with a zone id. Any other text passes, an IPv6 address
  // with or without brackets among them.
  void CheckGlobalIP() const;
  // Edit1 read by PortFromText: a port from 1 to 65535, or BadPortText.
  int32_t GetPort() const;
  // Whether hosting opens the port on the home router (on unless unticked).
  bool GetOpenRouterPort() const;
  // Whether the room takes TLS (on unless unticked), and whether it then
  // refuses plain guests (off unless ticked).
  bool GetTls() const;
  bool GetRefusePlain() const;
  bool GetWeb() const;  // the room takes guests from web browsers too
  // Whether this window joins the room at once once it is hosted (on
  // unless unticked).
  bool GetJoinHostedRoom() const;
  // What OK does before the dialog closes: starts the room. Throws the
  // reason it cannot start (the port field takes the focus); false when the
  // person chose to go back to the dialog.
  void UseStart(std::function<bool()> start) { start_ = std::move(start); }
  // Gives the host key's fingerprint, which the token of a TLS room pins;
  // may throw (the key cannot be read or made).
  void UseHostKey(std::function<std::string()> fingerprint) { fingerprint_ = std::move(fingerprint); }
  // The router's outside address (Shift-JIS) of a room hosted with the
  // address field empty: the field offers it from then on.
  void TakeFoundAddress(const std::string& address);

  void Button1Click();  // OK, once the address and the port pass and the room starts
  void Button2Click();  // Cancel
  void Button3Click();  // checks the address, makes the token into Edit3; the dialog stays open
  void Button4Click();  // copies Edit3's token as an invite link

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLineEdit* Edit1;  // port
  QLineEdit* Edit2;  // global IP
  QLineEdit* Edit3;  // the token last made, read-only
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  CopyLinkButton* Button4;  // enabled while Edit3 holds a token
  QCheckBox* CheckBox1;  // open the port on the router
  QCheckBox* CheckBox2;  // TLS
  QCheckBox* CheckBox3;  // refuse plain guests; enabled while CheckBox2 is ticked
  QCheckBox* CheckBox4;  // guests from web browsers
  QCheckBox* CheckBox5;  // join the room hosted

 private:
  // The token of what the boxes say now; throws as Button3Click does.
  std::string MakeTokenOfBoxes() const;
  // Remakes a token once made; empties it while the boxes make none.
  void FollowBoxes();

  const std::string tokenKey_;
  std::function<std::string()> fingerprint_;
  std::function<bool()> start_;
};

}  // namespace yoriba
