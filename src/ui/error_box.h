#pragma once

// The error box and the guard that every event handler runs inside: an error
// that escapes a handler ends that handler, is shown, and the program goes on.

#include <exception>
#include <functional>

class QWidget;

namespace yoriba {

// Modal box over parent: stop icon, one OK button, the program's name as
// caption and the parts of ErrorBoxPartsOf.
void ShowErrorBox(QWidget* parent, const std::exception& error);

// Runs handler; a std::exception escaping it goes to the error box.
// Returns false when the handler ended with an error.
bool RunGuarded(QWidget* parent, const std::function<void()>& handler);

}  // namespace yoriba
