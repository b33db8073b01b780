// Makes the picture of a room for the README and the software centres: two
// windows of the real program in one process, one hosting and joining its
// own room, the other joining with the token; they chat through the input
// memo and one draws with the mouse. Saved side by side: the chat of the
// one, the whiteboard of the other.
//   yoriba-screenshot OUTPUT.png

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "guest/room_guest.h"
#include "host/room_host.h"
#include "token/token_key.h"
#include "ui/board_page.h"
#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/main_window.h"
#include "ui/send_memo.h"
#include "ui/whiteboard_image.h"

namespace yoriba {
namespace {

constexpr int kDeadlineMs = 10000;

struct Window {
  explicit Window(const std::string& key) : form1(key), form2(key, &form1), form3(&form1) {
    form1.UseDialogs(form2, form3);
    form1.show();
  }
  TForm1 form1;
  TForm2 form2;
  TForm3 form3;
};

bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kDeadlineMs) return false;
    QTest::qWait(20);
  }
  return true;
}

// Runs fill on the dialog once it shows modally, from inside its own loop.
template <typename Dialog>
void WhenOpen(Dialog& dialog, std::function<void()> fill) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &dialog, fill] {
    if (QApplication::activeModalWidget() != &dialog) return;
    timer->stop();
    timer->deleteLater();
    fill();
  });
  timer->start(20);
}

// Types text the way it arrives from a keyboard and an input method.
void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(widget, &commit);
    }
  }
}

void Retype(QLineEdit* field, const QString& text) {
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  Type(field, text);
}

void Say(Window& window, const char* utf8) {
  Type(window.form1.SendMsg, QString::fromUtf8(utf8));
  QTest::keyClick(window.form1.SendMsg, Qt::Key_Return, Qt::ShiftModifier);
}

// One stroke with the left button through points, moving a few pixels at a time.
void Stroke(QWidget* canvas, const std::vector<QPointF>& points) {
  QTest::mousePress(canvas, Qt::LeftButton, {}, points.front().toPoint());
  for (size_t i = 1; i < points.size(); ++i) {
    const QPointF from = points[i - 1];
    const QPointF to = points[i];
    const int steps = std::max(1, static_cast<int>(std::hypot(to.x() - from.x(), to.y() - from.y()) / 4));
    for (int s = 1; s <= steps; ++s) QTest::mouseMove(canvas, (from + (to - from) * s / steps).toPoint());
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, points.back().toPoint());
}

std::vector<QPointF> Arc(QPointF centre, double rx, double ry, double fromDeg, double toDeg) {
  std::vector<QPointF> points;
  for (double a = fromDeg; a <= toDeg + 0.01; a += 6) {
    const double r = a * M_PI / 180;
    points.emplace_back(centre.x() + rx * std::cos(r), centre.y() + ry * std::sin(r));
  }
  return points;
}

// A cat's face.
void DrawCat(QWidget* canvas) {
  const QPointF c(300, 175);
  Stroke(canvas, Arc(c, 110, 90, -58, 238));
  Stroke(canvas, {{c.x() - 58, c.y() - 76}, {c.x() - 82, c.y() - 150}, {c.x() - 18, c.y() - 89}});
  Stroke(canvas, {{c.x() + 18, c.y() - 89}, {c.x() + 82, c.y() - 150}, {c.x() + 58, c.y() - 76}});
  Stroke(canvas, {{c.x() - 18, c.y() - 89}, {c.x() + 18, c.y() - 89}});
  Stroke(canvas, Arc({c.x() - 40, c.y() - 15}, 10, 14, 0, 360));
  Stroke(canvas, Arc({c.x() + 40, c.y() - 15}, 10, 14, 0, 360));
  Stroke(canvas, {{c.x() - 8, c.y() + 12}, {c.x() + 8, c.y() + 12}, {c.x(), c.y() + 20}, {c.x() - 8, c.y() + 12}});
  Stroke(canvas, Arc({c.x() - 12, c.y() + 22}, 12, 10, 0, 150));
  Stroke(canvas, Arc({c.x() + 12, c.y() + 22}, 12, 10, 30, 180));
  for (int side : {-1, 1}) {
    for (int k = -1; k <= 1; ++k) {
      Stroke(canvas, {{c.x() + side * 50, c.y() + 18 + k * 10}, {c.x() + side * 140, c.y() + 8 + k * 26}});
    }
  }
}

int Run(const QString& output) {
  const std::string key(kDefaultTokenKey);
  Window hanako(key);
  Window taro(key);
  // Closing the room at the end asks nobody.
  hanako.form1.SetConfirmation([](const QString&) { return true; });
  // Large enough for the whole whiteboard without scroll bars.
  for (Window* window : {&hanako, &taro}) window->form1.resize(690, 660);
  hanako.form1.move(0, 0);
  taro.form1.move(700, 0);

  QTcpServer probe;  // a port nobody uses
  probe.listen(QHostAddress::LocalHost, 0);
  const QString port = QString::number(probe.serverPort());
  probe.close();

  WhenOpen(hanako.form2, [&] {
    Retype(hanako.form2.Edit2, QStringLiteral("127.0.0.1"));
    Retype(hanako.form2.Edit1, port);
    // A room on the loopback: nothing to ask the router.
    if (hanako.form2.CheckBox1->isChecked()) QTest::keyClick(hanako.form2.CheckBox1, Qt::Key_Space);
    QTest::mouseClick(hanako.form2.Button3, Qt::LeftButton);
    QTest::mouseClick(hanako.form2.Button1, Qt::LeftButton);
  });
  hanako.form1.Server1->trigger();
  const QString token = hanako.form2.Edit3->text();
  if (hanako.form2.CheckBox1->isChecked()) {
    std::fputs("yoriba-screenshot: the router check box stayed on\n", stderr);
    return 1;
  }

  WhenOpen(hanako.form3, [&] {
    Retype(hanako.form3.Edit1, QString::fromUtf8("ﾊﾅｺ"));
    QTest::mouseClick(hanako.form3.Button3, Qt::LeftButton);  // join the own room
  });
  hanako.form1.Client1->trigger();
  WhenOpen(taro.form3, [&] {
    Retype(taro.form3.Edit1, QString::fromUtf8("ﾀﾛｳ"));
    Retype(taro.form3.Edit2, token);
    QTest::mouseClick(taro.form3.Button1, Qt::LeftButton);
  });
  taro.form1.Client1->trigger();
  if (!WaitUntil([&] { return taro.form1.LoginUsr->count() == 2; })) {
    std::fputs("yoriba-screenshot: the two windows did not meet in the room\n", stderr);
    return 1;
  }

  Say(hanako, "こんばんは！　ﾈｺ描くね");
  WaitUntil([&] { return taro.form1.MsgLog->toPlainText().contains(QString::fromUtf8("描くね")); });
  Say(taro, "おお、楽しみ （´・ω・｀)");
  WaitUntil([&] { return hanako.form1.MsgLog->toPlainText().contains(QString::fromUtf8("楽しみ")); });
  // The window opens on the Message page; the drawing is on the next one.
  hanako.form1.PageControl1->setCurrentWidget(hanako.form1.WhiteBoard);
  DrawCat(hanako.form1.Image1);
  Say(hanako, "できた！");
  Say(taro, "かわいい！");
  if (!WaitUntil([&] {
        return taro.form1.MsgLog->toPlainText().contains(QString::fromUtf8("かわいい")) &&
               taro.form1.Board().Image() == hanako.form1.Board().Image();
      })) {
    std::fputs("yoriba-screenshot: the chat or the drawing did not arrive\n", stderr);
    return 1;
  }
  // Taro reads the chat (his count clears); Hanako, on the whiteboard, has
  // hers waiting on the Message tab.
  taro.form1.PageControl1->setCurrentWidget(taro.form1.TabSheet2);
  taro.form1.activateWindow();
  QTest::qWaitForWindowActive(&taro.form1);
  QTest::qWait(200);

  const QPixmap chat = taro.form1.grab();
  const QPixmap board = hanako.form1.grab();
  constexpr int kMargin = 16;
  QImage picture(chat.width() + board.width() + 3 * kMargin,
                 std::max(chat.height(), board.height()) + 2 * kMargin, QImage::Format_RGB32);
  picture.fill(QColor(0x2b, 0x4a, 0xa6));
  QPainter painter(&picture);
  painter.drawPixmap(kMargin, kMargin, chat);
  painter.drawPixmap(chat.width() + 2 * kMargin, kMargin, board);
  painter.end();
  if (!picture.save(output)) {
    std::fprintf(stderr, "yoriba-screenshot: cannot write %s\n", output.toLocal8Bit().constData());
    return 1;
  }

  return 0;
}

}  // namespace
}  // namespace yoriba

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("Usage: yoriba-screenshot OUTPUT.png\n", stderr);
    return 2;
  }
  return yoriba::Run(QString::fromLocal8Bit(argv[1]));
}
