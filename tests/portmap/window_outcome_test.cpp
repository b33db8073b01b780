// What the home router did with a room's port, as the person hosting reads
// it: a refusal told in Japanese on the Message page; no router and no
// address told, and the machine's own addresses offered for the token.

#include <QComboBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <chrono>

#include "router_window_test.h"
#include "token/token.h"
#include "ui/address_question.h"

namespace yoriba {
namespace {

using namespace test;

using SilentWindowTest = RouterWindowTest<test::RouterRig::Kind::kSilent>;
using RefusingWindowTest = RouterWindowTest<test::RouterRig::Kind::kRefusing>;

// No router answers a room opened without an address: the Message page says
// nobody can get in, and the machine's own addresses are offered for the
// room's token, the network's first.
TEST_F(SilentWindowTest, NoRouterAndNoAddressIsToldAndAnOwnAddressOffered) {
  QStringList offered;
  WhenModal<AddressQuestion>(
      [&](AddressQuestion* asked) {
        for (int i = 0; i < asked->Addresses->count(); ++i) offered << asked->Addresses->itemText(i);
        asked->Addresses->setCurrentIndex(0);
        QTest::mouseClick(asked->UseButton, Qt::LeftButton);
      },
      std::chrono::seconds(15));
  app->HostFromMenu(QString(), QString::number(port), true);
  ASSERT_TRUE(app->form1.Server1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return !offered.isEmpty(); }, std::chrono::seconds(15)));
  const QString log = app->form1.MsgLog->toPlainText();
  EXPECT_TRUE(log.contains(QString::fromUtf8("ﾎﾟｰﾄを開けられるﾙｰﾀｰが見つからず、ﾎﾟｰﾄ %1 は開いていません。").arg(port)))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8("このままでは誰も入れません。"))) << log.toStdString();
  EXPECT_EQ(offered.first(), QString::fromUtf8(test::kLanAddress));
  EXPECT_TRUE(offered.last() == "127.0.0.1" || offered.last() == "::1") << offered.join(' ').toStdString();
  ASSERT_TRUE(WaitUntil([&] { return app->form2.Edit2->text() == offered.first(); }));
  EXPECT_EQ(app->PublishedToken(), Screen(MakeToken(offered.first().toStdString(), port, kTestTokenKey)));
}

TEST_F(RefusingWindowTest, ARefusedMappingIsToldInJapanese) {
  app->HostFromMenu(QStringLiteral("198.51.100.7"), QString::number(port), true);
  const QString refused = QString::fromUtf8("ﾙｰﾀｰがﾎﾟｰﾄ %1 を開けるのを断りました。").arg(port);
  EXPECT_TRUE(WaitUntil([&] { return app->form1.MsgLog->toPlainText().contains(refused); }, std::chrono::seconds(10)))
      << app->form1.MsgLog->toPlainText().toStdString();
}

}  // namespace
}  // namespace yoriba
