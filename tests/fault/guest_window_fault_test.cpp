// The whole program as a guest, headless, joined through its menu and join
// dialog to a host that floods it with malformed stroke pieces mixed with
// garbage, lines over the limit and good lines, then resets the connection
// in the middle of a line. The window keeps showing the good lines, shows
// one error box for the first malformed piece (the poll keeps ticking under
// it) and the others, coming right after it, on the Debug page, and takes
// its check mark and nickname list down when the connection breaks.

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "codec/base64.h"
#include "instance.h"
#include "protocol/line_reader.h"
#include "streaming_host.h"
#include "token/token.h"

namespace yoriba::fault {
namespace {

using testing::Instance;
using testing::kTestTokenKey;
using testing::WaitUntil;

// Watches the screen every 10 ms: feeds the host's queue to the socket,
// counts the error boxes open at once, and closes each box after it has been
// open long enough for a few poll ticks to fire under it.
class BoxWatch {
 public:
  explicit BoxWatch(StreamingHost& host) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &host] {
      host.Offer();
      int open = 0;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        ++open;
        auto [seen, added] = openedAt_.try_emplace(box, std::chrono::steady_clock::now());
        if (added) texts << box->text();
        if (std::chrono::steady_clock::now() - seen->second > std::chrono::milliseconds(250)) {
          openedAt_.erase(box);
          box->button(QMessageBox::Ok)->click();
        }
      }
      mostAtOnce = std::max(mostAtOnce, open);
    });
    timer_.start(10);
  }

  QStringList texts;
  int mostAtOnce = 0;

 private:
  QTimer timer_;
  std::map<QMessageBox*, std::chrono::steady_clock::time_point> openedAt_;
};

TEST(GuestWindowFaultTest, FloodOfMalformedPiecesShowsOneErrorBoxAndResetEndsTheJoin) {
  constexpr int kMalformed = 12;
  Instance app;
  StreamingHost host;
  app.JoinFromMenu(QStringLiteral("Taro"),
                   QString::fromStdString(MakeToken("127.0.0.1", host.Port(), kTestTokenKey)));
  ASSERT_TRUE(host.Accept());
  ASSERT_EQ(host.ReadLine(), "Taro");
  ASSERT_TRUE(app.form1.Client1->isChecked());

  host.QueueLine("@CLIENTS:Taro\nHanako");
  for (int i = 0; i < kMalformed; ++i) {
    host.QueueLine("@DRAW:1:2:3:" + std::to_string(i));  // the last number lacks its ":"
    host.Queue("!garbage!\r\n");
    host.Queue(std::string(kMaxLineLength + 1, 'A') + "\r\n");
    host.QueueLine("line " + std::to_string(i));
  }
  BoxWatch watch(host);
  ASSERT_TRUE(WaitUntil(
      [&] { return app.form1.MsgLog->toPlainText().contains(QStringLiteral("line %1").arg(kMalformed - 1)); },
      30000));
  const auto pieceErrors = [&] {
    return app.form1.DbgLog->toPlainText().count(QStringLiteral(" is not a valid integer value @DRAW:1:2:3:"));
  };
  ASSERT_TRUE(WaitUntil([&] { return pieceErrors() == kMalformed - 1 && watch.mostAtOnce > 0; }, 5000));
  EXPECT_EQ(app.form1.LoginUsr->count(), 2);

  // A reset in the middle of a line.
  const std::string half = EncodeString("never shown") + "\r\n";
  host.Queue(half.substr(0, half.size() / 2));
  ASSERT_TRUE(WaitUntil([&] { return host.Unsent() == 0; }));
  QTest::qWait(50);
  host.Reset();
  ASSERT_TRUE(WaitUntil([&] { return !app.form1.Client1->isChecked(); }));
  EXPECT_EQ(app.form1.LoginUsr->count(), 0);
  QTest::qWait(300);

  EXPECT_EQ(watch.mostAtOnce, 1);
  EXPECT_EQ(watch.texts, QStringList{QStringLiteral("'' is not a valid integer value.")});
  EXPECT_EQ(pieceErrors(), kMalformed - 1);
  QStringList shown;
  for (const QString& line : app.form1.MsgLog->toPlainText().split(u'\n')) {
    if (!line.isEmpty()) shown << line;
  }
  QStringList wanted;
  for (int i = 0; i < kMalformed; ++i) wanted << QStringLiteral("line %1").arg(i);
  EXPECT_EQ(shown, wanted);
}

}  // namespace
}  // namespace yoriba::fault
