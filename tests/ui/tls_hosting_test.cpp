// TLS rooms from the menus: the host dialog's boxes, the Address lines and
// the token shown, joining with a "YS" token, a key that is not the host's,
// the own room when plain guests are refused, and a TLS guest refused.

#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/ban_range.h"
#include "host/room_host.h"
#include "protocol/fixed_texts.h"
#include "instance.h"
#include "guest/room_guest.h"
#include "support/test_client.h"
#include "tls/host_key.h"
#include "token/token.h"
#include "ui/encryption_lock.h"
#include "ui/room_token_bar.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

class TlsHostingTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts without a key: the first hosting makes it.
    std::filesystem::remove(DesktopHostKeyPath());
  }

  // The Address lines of the debug log, from "Address:" on.
  static QStringList AddressLines(const TForm1& form) {
    QStringList lines;
    for (const QString& line : form.DbgLog->toPlainText().split(u'\n')) {
      const qsizetype at = line.indexOf(QStringLiteral(" Address:"));
      if (at >= 0) lines << line.mid(at + 1);
    }
    return lines;
  }

  Instance room;
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
};

TEST_F(TlsHostingTest, HostingWritesBothTokensAndShowsTheOneThatPinsTheKey) {
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOn);
  ASSERT_TRUE(room.form1.Server1->isChecked());

  const std::string path = DesktopHostKeyPath();
  struct stat file{};
  ASSERT_EQ(stat(path.c_str(), &file), 0) << path;
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  const HostKey key = LoadOrMakeHostKey(path);
  const std::string secure = MakeSecureToken("127.0.0.1", port, key.fingerprint, kTestTokenKey);
  EXPECT_EQ(AddressLines(room.form1),
            (QStringList{Screen("Address:" + MakeToken("127.0.0.1", port, kTestTokenKey)),
                         Screen("Address:" + secure)}));
  EXPECT_EQ(room.form1.TokenBar->Token(), secure);

  // The next hosting, by another run of the program, pins the same key.
  room.form1.Server1->trigger();
  ASSERT_FALSE(room.form1.Server1->isChecked());
  Instance again;
  again.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOn);
  ASSERT_TRUE(again.form1.Server1->isChecked());
  EXPECT_EQ(again.form1.TokenBar->Token(), secure);
}

TEST_F(TlsHostingTest, AYsTokenJoinsAndAnotherKeyShowsTheBoxAndNeverArrives) {
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOn);
  ASSERT_TRUE(room.form1.Server1->isChecked());
  const std::string token = room.form1.TokenBar->Token();
  ASSERT_TRUE(token.starts_with("YS"));

  // A token that names this room but pins another key.
  Instance misled;
  const std::string wrong =
      MakeSecureToken("127.0.0.1", port, "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw", kTestTokenKey);
  BoxSeen seen;
  AnswerMessageBox(seen);
  misled.JoinFromMenu(QStringLiteral("Misled"), Screen(wrong));
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.text.contains(QString::fromUtf8("ﾌｼｱﾅｻﾝの鍵とﾎｽﾄの鍵が違います"))) << seen.text.toStdString();
  EXPECT_FALSE(misled.form1.Client1->isChecked());

  EXPECT_TRUE(misled.form1.Lock->isHidden());

  Instance guest;
  EXPECT_TRUE(guest.form1.Lock->isHidden());
  guest.JoinFromMenu(QStringLiteral("Taro"), Screen(token));
  ASSERT_TRUE(guest.form1.Client1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return guest.form1.LoginUsr->count() == 1; }));
  EXPECT_EQ(room.form1.Host().RosterNames(), std::vector<std::string>{"Taro"});
  EXPECT_FALSE(room.form1.DbgLog->toPlainText().contains(QStringLiteral("Misled")));

  // The lock says the connection is encrypted, with the key it was checked
  // against; a plain join shows none, and neither does the window after.
  EXPECT_TRUE(guest.form1.Lock->isVisible());
  EXPECT_TRUE(guest.form1.statusBar()->isVisible());
  EXPECT_TRUE(guest.form1.TokenBar->isHidden());  // it hosts nothing
  EXPECT_TRUE(guest.form1.Lock->toolTip().contains(QString::fromStdString(LoadOrMakeHostKey(DesktopHostKeyPath()).fingerprint)))
      << guest.form1.Lock->toolTip().toStdString();
  guest.form1.Guest().Disconnect();
  EXPECT_TRUE(guest.form1.Lock->isHidden());
  EXPECT_FALSE(guest.form1.statusBar()->isVisible());
  Instance plain;
  plain.JoinFromMenu(QStringLiteral("Jiro"), Screen(MakeToken("127.0.0.1", port, kTestTokenKey)));
  ASSERT_TRUE(plain.form1.Client1->isChecked());
  EXPECT_TRUE(plain.form1.Lock->isHidden());
}

TEST_F(TlsHostingTest, RefusingPlainGuestsStillLetsTheHostJoinItsOwnRoom) {
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOnly);
  ASSERT_TRUE(room.form1.Server1->isChecked());
  const QStringList lines = AddressLines(room.form1);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Address:YS")));

  test::TestClient plain(port);
  plain.SendLine("Plain");
  EXPECT_TRUE(plain.WaitClosed());

  room.JoinFromMenu(QString::fromUtf8("ﾎｽﾄ"), QString(), FixedDialog::kYes);
  ASSERT_TRUE(room.form1.Client1->isChecked());
  const std::string nickname = Sjis(QString::fromUtf8("ﾎｽﾄ"));
  ASSERT_TRUE(WaitUntil([&] { return room.form1.Host().RosterNames() == std::vector<std::string>{nickname}; }));
}

// A TLS guest turned away before TLS reads the room's reason in Japanese,
// as a plain guest does; the English stays under the box's details.
TEST_F(TlsHostingTest, ARefusalBeforeTlsSpeaksJapaneseToATlsGuest) {
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOn);
  ASSERT_TRUE(room.form1.Server1->isChecked());
  const std::string token = room.form1.TokenBar->Token();
  room.form1.Host().SetFileBans({*BanRange::Parse("127.0.0.1")});

  Instance banned;
  BoxSeen refusal;
  AnswerMessageBox(refusal);
  banned.JoinFromMenu(QStringLiteral("Taro"), Screen(token));
  ASSERT_TRUE(refusal.shown);
  EXPECT_TRUE(refusal.text.startsWith(Screen(kAccessBanned))) << refusal.text.toStdString();
  EXPECT_TRUE(refusal.details.startsWith(QStringLiteral("The room refused"))) << refusal.details.toStdString();
  EXPECT_FALSE(banned.form1.Client1->isChecked());
}

// An old YS token against a room that dropped TLS: the guest's hello is no
// line the room can read, and the room's greeting before the close is how
// the guest tells this from a broken handshake, every time.
TEST_F(TlsHostingTest, AYsTokenAgainstAPlainRoomAlwaysSaysTheRoomIsNotEncrypted) {
  room.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOff);
  ASSERT_TRUE(room.form1.Server1->isChecked());
  const std::string old =
      MakeSecureToken("127.0.0.1", port, "Zm9vYmFy-_0123456789abcdefghijklmnopqrstuvw", kTestTokenKey);
  for (int attempt = 0; attempt < 8; ++attempt) {  // within the address's connect burst
    SCOPED_TRACE(attempt);
    Instance guest;
    BoxSeen seen;
    AnswerMessageBox(seen);
    guest.JoinFromMenu(QStringLiteral("Taro"), Screen(old));
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.text.startsWith(QString::fromUtf8(ui_texts::kNoTlsInRoomSentence))) << seen.text.toStdString();
    EXPECT_FALSE(guest.form1.Client1->isChecked());
  }
}

}  // namespace
}  // namespace yoriba
