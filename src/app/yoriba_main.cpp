// The desktop program: the main window first, then the host and the join
// dialog, hidden until the menu opens them.

#include <QApplication>

#include <exception>
#include <iostream>
#include <string>

#include "token/token_key.h"
#include "ui/host_dialog.h"
#include "ui/join_dialog.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);

  std::string tokenKey;
  try {
    tokenKey = yoriba::TokenKeyFromEnvironment();
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 2;
  }

  yoriba::TForm1 form1(tokenKey);
  yoriba::TForm2 form2(tokenKey, &form1);
  yoriba::TForm3 form3(&form1);
  form1.UseDialogs(form2, form3);
  form1.show();
  return application.exec();
}
