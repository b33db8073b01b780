// Launches of the real program with an invite link: the first one opens the
// window and listens, a later one hands its link to that window and ends,
// two at once leave one window, and a socket left by a killed program does
// not stop the next launch from listening.

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "instance.h"
#include "launch/link_channel.h"
#include "token/invite_link.h"
#include "token/token.h"
#include "ui/join_offer.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

constexpr std::chrono::milliseconds kLaunchWait{15000};
constexpr int kLaunchWaitMs = static_cast<int>(kLaunchWait.count());  // in the form QProcess takes

class LinkHandoverTest : public testing::Test {
 protected:
  LinkHandoverTest() { EXPECT_TRUE(runtimeDir.isValid()); }
  ~LinkHandoverTest() override {
    for (auto& launch : launches) {
      if (launch->state() != QProcess::NotRunning) {
        launch->kill();
        launch->waitForFinished(kLaunchWaitMs);
      }
    }
  }

  QString SocketPath() const { return runtimeDir.filePath(QStringLiteral("yoriba.socket")); }

  // Starts the program with arguments, its runtime folder the test's own.
  QProcess& Launch(const QStringList& arguments) {
    auto launch = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launch->setProcessEnvironment(environment);
    launch->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launch->start(QStringLiteral(YORIBA_PROGRAM), arguments);
    EXPECT_TRUE(launch->waitForStarted(kLaunchWaitMs));
    launches.push_back(std::move(launch));
    return *launches.back();
  }

  // True when launch ended by itself with status 0 before the deadline.
  static bool HandedOver(QProcess& launch) {
    return WaitUntil([&] { return launch.state() == QProcess::NotRunning; }, kLaunchWait) &&
           launch.exitStatus() == QProcess::NormalExit && launch.exitCode() == 0;
  }

  // True when a window is listening on the socket: a link launched now is
  // taken by it.
  bool SomeoneListens() {
    QLocalSocket probe;
    probe.connectToServer(SocketPath());
    return probe.waitForConnected(1000);
  }

  QTemporaryDir runtimeDir;
  std::vector<std::unique_ptr<QProcess>> launches;
};

// This test's window stands for the running program: the same channel and
// wiring as the program's start, and a real second launch.
class RunningWindowTest : public LinkHandoverTest {
 protected:
  RunningWindowTest() {
    EXPECT_FALSE(channel.HandOverOrListen(std::nullopt));
    EXPECT_TRUE(channel.Listening());
    OfferJoinForEveryLink(channel, app.form1, app.form3);
  }

  Instance app;
  LinkChannel channel{SocketPath()};
};

TEST_F(RunningWindowTest, SecondLaunchFillsTheRunningWindowsJoinDialog) {
  const std::string token = MakeToken("192.168.0.10", 8080, kTestTokenKey);
  ASSERT_NE(token.find('='), std::string::npos);  // so that the link carries an encoded character
  app.form3.Edit1->setText(QStringLiteral("Taro"));

  QString shown;
  bool joinedWhileOpen = true;
  WhenModal<TForm3>(
      [&](TForm3* dialog) {
        shown = dialog->Edit2->text();
        joinedWhileOpen = app.form1.Client1->isChecked();
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);  // the user decides against it
      },
      kLaunchWait);
  QProcess& second = Launch({QString::fromStdString(InviteLink(token))});
  EXPECT_TRUE(HandedOver(second));
  ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }, kLaunchWait));
  EXPECT_EQ(shown, QString::fromStdString(token));
  EXPECT_FALSE(joinedWhileOpen);
  EXPECT_FALSE(app.form1.Client1->isChecked());
  EXPECT_EQ(app.form3.Edit1->text(), QStringLiteral("Taro"));
}

TEST_F(RunningWindowTest, GarbageHandedOverShowsTheErrorInTheRunningWindow) {
  BoxSeen box;
  AnswerMessageBox(box);
  QProcess& second = Launch({QStringLiteral("yoriba://yrejiz")});
  EXPECT_TRUE(HandedOver(second));
  ASSERT_TRUE(WaitUntil([&] { return box.shown; }, kLaunchWait));
  EXPECT_EQ(box.text, QString::fromUtf8(ui_texts::kBadTokenSentence) +
                          QStringLiteral("\n'yoriba://yrejiz' is not a Yoriba invite link or connection token."));
  EXPECT_TRUE(app.form3.Edit2->text().isEmpty());
}

TEST_F(RunningWindowTest, LinkWhileInADialogOnlyFillsTheField) {
  // The host dialog is open: the link waits in the join dialog's field.
  const std::string token = MakeToken("", 23, kTestTokenKey);
  bool filledWhileOpen = false;
  WhenModal<TForm2>(
      [&](TForm2* dialog) {
        QProcess& second = Launch({QString::fromStdString(InviteLink(token))});
        EXPECT_TRUE(HandedOver(second));
        filledWhileOpen = WaitUntil(
            [&] { return app.form3.Edit2->text() == QString::fromStdString(token); }, kLaunchWait);
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
      },
      kLaunchWait);
  app.form1.Server1->trigger();
  EXPECT_TRUE(filledWhileOpen);
  EXPECT_FALSE(app.form3.isVisible());
}

TEST_F(LinkHandoverTest, TwoLaunchesAtOnceLeaveOneWindow) {
  const QString link = QString::fromStdString(InviteLink(MakeToken("", 23, kTestTokenKey)));
  QProcess& first = Launch({link});
  QProcess& second = Launch({link});
  // One of them ends after handing over; the other keeps its window.
  ASSERT_TRUE(WaitUntil(
      [&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; },
      kLaunchWait));
  QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
  QProcess& window = &ended == &first ? second : first;
  EXPECT_EQ(ended.exitCode(), 0);
  QTest::qWait(500);
  EXPECT_EQ(window.state(), QProcess::Running);
  EXPECT_TRUE(HandedOver(Launch({link})));
}

TEST_F(LinkHandoverTest, SocketOfAKilledWindowIsTakenOver) {
  const QString link = QString::fromStdString(InviteLink(MakeToken("", 23, kTestTokenKey)));
  QProcess& killed = Launch({link});
  ASSERT_TRUE(WaitUntil([&] { return SomeoneListens(); }, kLaunchWait));
  killed.kill();
  ASSERT_TRUE(killed.waitForFinished(kLaunchWaitMs));
  ASSERT_TRUE(QFileInfo::exists(SocketPath()));  // left behind
  ASSERT_FALSE(SomeoneListens());

  QProcess& next = Launch({link});
  ASSERT_TRUE(WaitUntil([&] { return SomeoneListens(); }, kLaunchWait));
  EXPECT_EQ(next.state(), QProcess::Running);
  EXPECT_TRUE(HandedOver(Launch({link})));
}

TEST_F(LinkHandoverTest, LaunchWithoutLinkOrRuntimeFolderOpensItsOwnWindow) {
  QProcess& first = Launch({});
  ASSERT_TRUE(WaitUntil([&] { return SomeoneListens(); }, kLaunchWait));
  // Without a link a second window opens beside the first.
  QProcess& second = Launch({});
  QTest::qWait(1000);
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(second.state(), QProcess::Running);

  EXPECT_TRUE(LinkSocketPath().isEmpty() == qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
  LinkChannel unplaced{QString()};
  EXPECT_FALSE(unplaced.HandOverOrListen(QStringLiteral("yoriba:YRejIz")));
  EXPECT_FALSE(unplaced.Listening());
}

}  // namespace
}  // namespace yoriba
