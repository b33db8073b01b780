// What the program keeps between runs, with two windows one after the
// other over one settings file of this test's own.

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "instance.h"
#include "support/fake_host.h"
#include "support/test_client.h"
#include "token/token.h"
#include "ui/remembered_settings.h"

namespace yoriba {
namespace {

using namespace test;

class RememberedSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's, so this has to be a writable array; directory_
    // takes its own copy before the array goes.
    char pattern[] = "/tmp/yoriba-settings-XXXXXX";
    directory_ = mkdtemp(pattern);
  }
  // Runs after the test body's locals are gone, so a QSettings that writes from its destructor
  // still finds the directory.
  void TearDown() override { std::filesystem::remove_all(directory_); }

  QString SettingsFile() const { return QString::fromStdString(directory_ + "/yoriba.conf"); }

  std::string directory_;
};

TEST_F(RememberedSettingsTest, TheNextWindowOpensWithWhatTheLastOneWasGiven) {
  const test::ReservedPort reserved;
  const uint16_t port = reserved.Port();
  {
    Instance first;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // Declared after the settings and the window it is given, so it is destroyed before them. The
    // end of this block also makes QSettings write out what is pending before the second window
    // opens the same file.
    RememberedSettings remembered(settings, first.form1, first.form2, first.form3);
    FakeHost fake;
    first.JoinFromMenu(QString::fromUtf8("ｼﾞｮﾝ"), Screen(MakeToken("127.0.0.1", fake.Port(), kTestTokenKey)));
    ASSERT_TRUE(fake.Accept());
    first.HostFromMenu(QStringLiteral("127.0.0.1"), QString::number(port), false, Instance::Tls::kOnly);
    ASSERT_TRUE(first.form1.Server1->isChecked());
    first.form1.EnterSends1->trigger();
    first.form1.resize(700, 500);
    first.form1.move(40, 30);
    first.confirmAnswer = true;
    EXPECT_TRUE(first.form1.close());
  }

  Instance second;
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  // The second window neither joins nor hosts, so the nickname and port checked below can only
  // come from constructing this over the saved file.
  RememberedSettings remembered(settings, second.form1, second.form2, second.form3);
  EXPECT_EQ(second.form3.Edit1->text(), QString::fromUtf8("ｼﾞｮﾝ"));
  EXPECT_EQ(second.form2.Edit2->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(second.form2.Edit1->text(), QString::number(port));
  EXPECT_FALSE(second.form2.CheckBox1->isChecked());
  EXPECT_TRUE(second.form2.CheckBox2->isChecked());
  EXPECT_TRUE(second.form2.CheckBox3->isChecked());
  EXPECT_FALSE(second.form2.CheckBox5->isChecked());  // HostFromMenu unticks joining the room
  // trigger() toggled this once in the first window, so ticked means the switched state was kept,
  // not the initial one.
  EXPECT_TRUE(second.form1.EnterSends1->isChecked());
  EXPECT_EQ(second.form1.size(), QSize(700, 500));
}

}  // namespace
}  // namespace yoriba
