#pragma once

// Helpers for driving the real widgets: answering modal boxes and dialogs
// from inside their own event loops, typing. Waits are support/bounded_wait.h's
// WaitUntil, which processes events in a test program built with
// qt_test_main.cpp.

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "support/bounded_wait.h"
#include "text/cp932.h"

namespace yoriba::test {

// Runs answer once on the next visible modal widget of type T, from inside
// the nested event loop that shows it. Fails the test if none comes.
template <typename T>
void WhenModal(std::function<void(T*)> answer, std::chrono::milliseconds wait = kWait) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, wait] {
    T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal != nullptr && modal->isVisible()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    } else if (clock->elapsed() > wait.count()) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal window of the expected kind showed up";
    }
  });
  timer->start(10);
}

// Closes every message box (or, with anyWindow, every modal window) that
// shows up while it lives and notes its title and text: for steps that must
// not ask or show anything.
class UnexpectedModals {
 public:
  explicit UnexpectedModals(bool anyWindow = false) {
    QObject::connect(&timer_, &QTimer::timeout, [this, anyWindow] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr && !anyWindow) return;
      QString note = modal->windowTitle();
      if (box != nullptr) note += QStringLiteral(": ") + box->text();
      seen << note;
      modal->close();
    });
    timer_.start(10);
  }

  QStringList seen;

 private:
  QTimer timer_;
};

// Watches the screen every 10 ms while it lives: notes the text of each
// message box that shows and how many are open at once, and closes each
// with a click on its OK button once it has been open long enough for a few
// poll ticks to fire under it. onTick runs at every look first (to feed a
// stand-in host's queue to its socket, say).
class BoxWatch {
 public:
  explicit BoxWatch(std::function<void()> onTick = {}) {
    QObject::connect(&timer_, &QTimer::timeout, [this, onTick] {
      if (onTick) onTick();
      int open = 0;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        ++open;
        auto [seen, added] = openedAt_.try_emplace(box, std::chrono::steady_clock::now());
        if (added) {
          texts << box->text();
          details << box->detailedText();
        }
        if (std::chrono::steady_clock::now() - seen->second > std::chrono::milliseconds(300)) {
          openedAt_.erase(box);
          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
          ++closed;
        }
      }
      mostAtOnce = std::max(mostAtOnce, open);
    });
    timer_.start(10);
  }

  QStringList texts;
  QStringList details;  // each box's, in the same order
  int closed = 0;
  int mostAtOnce = 0;

 private:
  QTimer timer_;
  std::map<QMessageBox*, std::chrono::steady_clock::time_point> openedAt_;
};

// What a message box showed.
struct BoxSeen {
  bool shown = false;
  QString caption;
  QString text;  // the box's text and its details, each on lines of its own
  QString details;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;  // the buttons that answer
};

// Answers the next message box by clicking the button captioned button
// (its only button when empty), noting what the box showed.
inline void AnswerMessageBox(BoxSeen& seen, const QString& button = {}) {
  WhenModal<QMessageBox>([&seen, button](QMessageBox* box) {
    seen.shown = true;
    seen.caption = box->windowTitle();
    seen.details = box->detailedText();
    seen.text = seen.details.isEmpty() ? box->text() : box->text() + u'\n' + seen.details;
    seen.icon = box->icon();
    // The details' show/hide button is no answer.
    const QList<QAbstractButton*> buttons = box->buttons();
    seen.buttons = static_cast<int>(std::count_if(buttons.begin(), buttons.end(), [box](QAbstractButton* b) {
      return box->buttonRole(b) != QMessageBox::ActionRole;
    }));
    for (QAbstractButton* candidate : box->buttons()) {
      if (button.isEmpty() || candidate->text() == button) {
        candidate->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << button.toStdString();
    box->done(0);
  });
}

// Types text into widget: ASCII as key clicks, everything else committed
// by an input method, the way Japanese text arrives.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    if (character.unicode() >= 0x20 && character.unicode() < 0x7F) {
      QTest::keyClick(widget, static_cast<char>(character.unicode()));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(character));
      QApplication::sendEvent(widget, &commit);
    }
  }
}

inline std::string Sjis(const QString& text) { return Utf8ToCp932(text.toStdString()); }
inline QString Screen(std::string_view sjis) { return QString::fromStdString(Cp932ToUtf8(sjis)); }

inline QStringList Lines(const QPlainTextEdit& log) { return log.toPlainText().split(u'\n'); }

}  // namespace yoriba::test
