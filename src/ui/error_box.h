#pragma once

// The error box and the guard that every event handler runs inside: an error
// that escapes a handler ends that handler, is shown, and the program goes on.

#include <functional>
#include <string_view>

class QWidget;

namespace yoriba {

// Modal box over parent: stop icon, one OK button, the application title as
// caption and the Shift-JIS message worded by ErrorBoxMessage.
void ShowErrorBox(QWidget* parent, std::string_view message);

// Runs handler; a std::exception escaping it goes to the error box.
// Returns false when the handler ended with an error.
bool RunGuarded(QWidget* parent, const std::function<void()>& handler);

}  // namespace yoriba
