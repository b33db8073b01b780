// The window as a guest of a stand-in host that relays fifty malformed
// stroke pieces in a row: one error box, the rest on the Debug page while
// the window takes input, and one box again once the pieces have paused for
// the quiet time. The guest's clock is the test's own: the quiet time is
// stepped over, never waited for.

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "codec/base64.h"
#include "guest/error_box_pace.h"
#include "guest/room_guest.h"
#include "instance.h"
#include "support/fake_host.h"
#include "ui/send_memo.h"
#include "ui/texts.h"

namespace yoriba {
namespace {

using namespace test;  // the helpers that drive the widgets

constexpr int kPieces = 50;

// A piece that draws a line from (1, 2) to (5, 2), then fails at "z<i>".
std::string BadPiece(int i) { return "@DRAW:1:2:5:2:z" + std::to_string(i) + ":"; }
QString Error(int i) { return QStringLiteral("'z%1' is not a valid integer value").arg(i); }

class GuestErrorBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    form1.Guest().UseTickClock([this] { return now; });
    form1.Guest().Nickname = "Taro";
    form1.Guest().Connect("127.0.0.1", host.Port());
    ASSERT_TRUE(host.Accept());
    ASSERT_EQ(host.ReadLine(), "Taro");
  }

  // The Debug page's lines about pieces, without their date-time texts.
  QStringList PieceDebugLines() const {
    QStringList lines;
    for (const QString& line : Lines(*form1.DbgLog)) {
      const qsizetype at = line.indexOf(QStringLiteral(" 'z"));
      if (at >= 0) lines << line.mid(at + 1);
    }
    return lines;
  }

  Instance app;
  TForm1& form1 = app.form1;
  FakeHost host;
  std::chrono::steady_clock::time_point now{};  // the guest's clock
};

TEST_F(GuestErrorBoxTest, FiftyBadPiecesOpenOneBoxAndTheRestGoToTheDebugPage) {
  BoxWatch watch;
  std::string burst;
  for (int i = 0; i < kPieces; ++i) burst += EncodeString(BadPiece(i)) + "\r\n";
  host.SendRaw(burst);

  ASSERT_TRUE(WaitUntil([&] { return watch.closed == 1; }));
  // The window takes input as soon as the box is closed.
  TypeText(form1.SendMsg, QStringLiteral("still here"));
  EXPECT_EQ(form1.SendMsg->toPlainText(), QStringLiteral("still here"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  QStringList expected;
  for (int i = 1; i < kPieces; ++i) expected << Error(i) + QStringLiteral(" @DRAW:1:2:5:2:z%1:").arg(i);
  ASSERT_TRUE(WaitUntil([&] { return PieceDebugLines().size() >= expected.size(); }, std::chrono::seconds(20)))
      << form1.DbgLog->toPlainText().toStdString() << watch.texts.join(u'\n').toStdString();
  EXPECT_EQ(PieceDebugLines(), expected);
  EXPECT_EQ(watch.texts, QStringList{QString::fromUtf8(ui_texts::kDrawingErrorSentence)});
  EXPECT_EQ(watch.details, QStringList{Error(0) + u'.'});
  // Each piece drew its line before the bad field.
  EXPECT_EQ(form1.Board().Image().pixel(3, 2), qRgb(0, 0, 0));

  // After the quiet time one more bad piece opens one box.
  now += ErrorBoxPace::kQuietTime;
  host.SendLine(BadPiece(kPieces));
  ASSERT_TRUE(WaitUntil([&] { return watch.closed == 2; }));
  QTest::qWait(300);
  EXPECT_EQ(watch.texts, QStringList(2, QString::fromUtf8(ui_texts::kDrawingErrorSentence)));
  EXPECT_EQ(watch.details, (QStringList{Error(0) + u'.', Error(kPieces) + u'.'}));
  EXPECT_EQ(watch.mostAtOnce, 1);
  EXPECT_EQ(PieceDebugLines().size(), expected.size());
  EXPECT_TRUE(form1.Guest().Connected());
}

}  // namespace
}  // namespace yoriba
