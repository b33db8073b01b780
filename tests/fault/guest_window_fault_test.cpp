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
#include <string>

#include "codec/base64.h"
#include "instance.h"
#include "protocol/line_reader.h"
#include "support/streaming_host.h"
#include "token/token.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;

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
  BoxWatch watch([&host] { host.Offer(); });
  ASSERT_TRUE(WaitUntil(
      [&] { return app.form1.MsgLog->toPlainText().contains(QStringLiteral("line %1").arg(kMalformed - 1)); },
      std::chrono::seconds(30)));
  const auto pieceErrors = [&] {
    return app.form1.DbgLog->toPlainText().count(QStringLiteral(" is not a valid integer value @DRAW:1:2:3:"));
  };
  ASSERT_TRUE(WaitUntil([&] { return pieceErrors() == kMalformed - 1 && watch.mostAtOnce > 0; }));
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
  EXPECT_EQ(watch.texts, QStringList{QString::fromUtf8(ui_texts::kDrawingErrorSentence)});
  EXPECT_EQ(watch.details, QStringList{QStringLiteral("'' is not a valid integer value.")});
  EXPECT_EQ(pieceErrors(), kMalformed - 1);
  // What the room showed: the lines under the join's divider (what was in
  // the log before the join stays above it).
  QStringList shown;
  const QString joined = QString::fromUtf8("ｽﾚに入りました");
  for (const QString& line : app.form1.MsgLog->toPlainText().split(u'\n')) {
    if (line.startsWith(QString::fromUtf8("──")) && line.contains(joined)) {
      shown.clear();
    } else if (!line.isEmpty()) {
      shown << line;
    }
  }
  QStringList wanted;
  for (int i = 0; i < kMalformed; ++i) wanted << QStringLiteral("line %1").arg(i);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown.takeLast().endsWith(QString::fromUtf8(" ホストとの接続が切れました")));  // the reset is told
  EXPECT_EQ(shown, wanted);
}

}  // namespace
}  // namespace yoriba
