#pragma once

// Qt's own Japanese translations (Debian's qt6-translations-l10n), so that
// the standard context menus and file dialogs speak the language of the
// rest of the window.

class QCoreApplication;

namespace yoriba {

// Installs qtbase_ja from Qt's translations folder; false when it is not
// installed (the standard texts then stay English).
bool InstallQtJapanese(QCoreApplication& application);

}  // namespace yoriba
