// The host dialog's check box "ﾙｰﾀｰのﾎﾟｰﾄを開ける (UPnP)" with the real
// window, headless, inside the fake home network's LAN: the router's outside
// address fills an empty address field and the published token, and behind
// a reserved one the machine's global IPv6 address does; a typed address
// wins; stopping and closing remove the mapping.

#include <QCheckBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <chrono>

#include "instance.h"
#include "router_window_test.h"
#include "token/token.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

using WindowTest = RouterWindowTest<test::RouterRig::Kind::kUpnp>;
using Ipv6WindowTest = RouterWindowTest<test::RouterRig::Kind::kUpnpIpv6>;

TEST_F(WindowTest, EmptyAddressFieldTakesTheRoutersOutsideAddress) {
  EXPECT_TRUE(app->form2.CheckBox1->isChecked());  // on by default
  app->HostFromMenu(QString(), QString::number(port), true);
  ASSERT_TRUE(app->form1.Server1->isChecked());
  EXPECT_FALSE(DebugHas(QStringLiteral("PortMap: UPnP: mapped")));  // hosting does not wait for the router

  ASSERT_TRUE(WaitUntil([&] { return DebugHas(QStringLiteral("PortMap: UPnP: mapped")); }, std::chrono::seconds(10)))
      << app->form1.DbgLog->toPlainText().toStdString();
  EXPECT_EQ(app->form2.Edit2->text(), kOutside);
  // The person reads it on the Message page, in Japanese.
  const QString mapped = QString::fromUtf8("ﾙｰﾀｰのﾎﾟｰﾄを開けました。ｲﾝﾀｰﾈｯﾄからは %1:%2 で入れます。").arg(kOutside).arg(port);
  EXPECT_TRUE(WaitUntil([&] { return app->form1.MsgLog->toPlainText().contains(mapped); }))
      << app->form1.MsgLog->toPlainText().toStdString();
  const QString token = Screen(MakeToken(test::kOutsideAddress, port, kTestTokenKey));
  EXPECT_EQ(app->PublishedToken(), token);
  const QString log = app->form1.DbgLog->toPlainText();
  EXPECT_LT(log.indexOf(QStringLiteral("PortMap: outside address ") + kOutside),
            log.indexOf(QStringLiteral(" Address:") + token));
  EXPECT_TRUE(Forwarded()) << rig.Forwardings();

  // The make-token button now makes the same token.
  WhenModal<TForm2>([](TForm2* dialog) {
    QTest::mouseClick(dialog->Button3, Qt::LeftButton);
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
  });
  EXPECT_EQ(app->form2.Open(), FixedDialog::kCancel);
  EXPECT_EQ(app->form2.Edit3->text(), token);

  EXPECT_TRUE(app->form1.close());
  EXPECT_FALSE(Forwarded()) << rig.Forwardings();  // removed before the window went
  EXPECT_TRUE(WaitUntil([&] { return DebugHas(Removed()); }));
}

TEST_F(WindowTest, TypedAddressWinsAndStoppingRemovesTheMapping) {
  const QString typed = QStringLiteral("198.51.100.7");
  app->HostFromMenu(typed, QString::number(port), true);
  ASSERT_TRUE(WaitUntil([&] { return DebugHas(QStringLiteral("PortMap: UPnP: mapped")); }, std::chrono::seconds(10)))
      << app->form1.DbgLog->toPlainText().toStdString();
  EXPECT_EQ(app->form2.Edit2->text(), typed);
  EXPECT_EQ(app->form1.DbgLog->toPlainText().count(QStringLiteral(" Address:")), 1);
  EXPECT_EQ(app->PublishedToken(), Screen(MakeToken("198.51.100.7", port, kTestTokenKey)));

  app->form1.Server1->trigger();  // no guests: stops without a question
  EXPECT_FALSE(app->form1.Server1->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return DebugHas(Removed()); }));
  EXPECT_FALSE(Forwarded()) << rig.Forwardings();
}

TEST_F(Ipv6WindowTest, BehindAReservedAddressTheEmptyAddressFieldTakesTheGlobalIpv6Address) {
  const QString address = QString::fromUtf8(test::kLanIpv6Address);
  app->HostFromMenu(QString(), QString::number(port), true);
  const QString opened = QStringLiteral("PortMap: UPnP: opened the IPv6 firewall for [") + address + "]:";
  ASSERT_TRUE(WaitUntil([&] { return DebugHas(opened); }, std::chrono::seconds(10)))
      << app->form1.DbgLog->toPlainText().toStdString();
  EXPECT_TRUE(DebugHas(QStringLiteral("PortMap: this machine has the global IPv6 address ") + address));
  EXPECT_EQ(app->form2.Edit2->text(), address);
  EXPECT_EQ(app->PublishedToken(), Screen(MakeToken(test::kLanIpv6Address, port, kTestTokenKey)));

  EXPECT_TRUE(app->form1.close());
  EXPECT_TRUE(WaitUntil([&] { return DebugHas(QStringLiteral("PortMap: UPnP: closed the IPv6 firewall")); }));
  EXPECT_EQ(rig.Openings().find("dport " + std::to_string(port)), std::string::npos) << rig.Openings();
}

}  // namespace
}  // namespace yoriba
