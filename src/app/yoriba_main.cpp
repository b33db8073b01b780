// The desktop program: the main window first, then the host and the join
// dialog, hidden until the menu opens them. Started with an invite link or a
// token while another window of the same user runs, it hands the link over
// and ends.

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "launch/link_channel.h"
#include "net/socket_layer.h"
#include "token/token_key.h"
#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/join_offer.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/remembered_settings.h"

namespace {

constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral(YORIBA_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.yoriba.Yoriba"));
  yoriba::InstallQtJapanese(application);

  QCommandLineParser commandLine;
  commandLine.setApplicationDescription(QStringLiteral("Yoriba chat rooms with a shared whiteboard."));
  commandLine.addHelpOption();
  commandLine.addVersionOption();
  commandLine.addPositionalArgument(QStringLiteral("LINK"),
                                    QStringLiteral("an invite link (yoriba:YS... or yoriba:YR...) or a connection token "
                                                   "to fill into the join dialog"),
                                    QStringLiteral("[LINK]"));
  // parse() reports errors instead of ending the process as process() would, so the exit status
  // stays kExitUsage. Two links parse without an error and leave errorText() empty, hence the
  // message supplied here.
  if (!commandLine.parse(QApplication::arguments()) || commandLine.positionalArguments().size() > 1) {
    std::cerr << "yoriba: "
              << (commandLine.errorText().isEmpty() ? std::string("more than one link")
                                                    : commandLine.errorText().toStdString())
              << "\n" << commandLine.helpText().toStdString();
    return kExitUsage;
  }
  // parse() only records these two options; showHelp and showVersion print and end the process, so
  // no window or channel exists yet.
  if (commandLine.isSet(QStringLiteral("help"))) commandLine.showHelp(0);
  if (commandLine.isSet(QStringLiteral("version"))) commandLine.showVersion();

  // Stays empty without an argument, which differs from an argument that is an empty string.
  std::optional<QString> link;
  if (!commandLine.positionalArguments().isEmpty()) link = commandLine.positionalArguments().first();

  // Read before the channel is tried, so an exception here ends the start with kExitUsage even if
  // another window could take the link.
  std::string tokenKey;
  try {
    tokenKey = yoriba::TokenKeyFromEnvironment();
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return kExitUsage;
  }

  yoriba::LinkChannel channel(yoriba::LinkSocketPath());
  // True ends this process before any window is built; otherwise the same channel serves
  // OfferJoinForEveryLink below.
  if (channel.HandOverOrListen(link)) return 0;

  yoriba::RaiseOpenFileLimit();  // as many guests as yoriba-host takes
  // Locals are destroyed in reverse order: remembered goes before the settings and forms it was
  // given, and both dialogs before the form1 they point to.
  yoriba::TForm1 form1(tokenKey);
  yoriba::TForm2 form2(tokenKey, &form1);
  yoriba::TForm3 form3(&form1);
  form1.UseDialogs(form2, form3);
  QSettings settings(QStringLiteral("yoriba"), QStringLiteral("yoriba"));
  yoriba::RememberedSettings remembered(settings, form1, form2, form3);
  yoriba::OfferJoinForEveryLink(channel, form1, form3);
  form1.show();
  if (link) {
    // Queued, so the offer waits until exec() runs the event loop. The link is captured by value;
    // the forms are captured by reference and outlive the loop.
    QMetaObject::invokeMethod(
        &form1, [&form1, &form3, link] { yoriba::OfferJoin(form1, form3, *link); }, Qt::QueuedConnection);
  }
  return application.exec();
}
