// Qt's own texts (the log's context menu, the file dialog) in Japanese.

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

#include "ui/qt_translations.h"

namespace yoriba {
namespace {

TEST(QtTranslations, StandardContextMenuSpeaksJapanese) {
  ASSERT_TRUE(InstallQtJapanese(*QApplication::instance()));
  QPlainTextEdit log;
  log.setPlainText(QStringLiteral("text"));
  log.selectAll();
  const std::unique_ptr<QMenu> menu(log.createStandardContextMenu());
  QStringList captions;
  for (const QAction* item : menu->actions()) captions << item->text();
  EXPECT_TRUE(captions.join(u' ').contains(QString::fromUtf8("コピー"))) << captions.join(u' ').toStdString();
}

}  // namespace
}  // namespace yoriba
