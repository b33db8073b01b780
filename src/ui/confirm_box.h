#pragma once

#include <QString>

namespace yoriba {

// Asks question in a modal box centred on the screen: caption "確認", a
// question-mark icon, "OK" (default, Enter) and "キャンセル" (Escape and the
// title-bar button). True only for OK.
bool AskConfirmation(const QString& question);

}  // namespace yoriba
