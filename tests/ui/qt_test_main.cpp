// GoogleTest inside a QApplication, so that tests can build real widgets.

#include <QApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/bounded_wait.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // A test that waits on the user-interface thread keeps its events
  // flowing, as the program's own loop would.
  yoriba::test::SetWaitPause([&application](std::chrono::milliseconds pause) {
    if (QThread::currentThread() == application.thread()) {
      QTest::qWait(static_cast<int>(pause.count()));
    } else {
      std::this_thread::sleep_for(pause);
    }
  });
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
