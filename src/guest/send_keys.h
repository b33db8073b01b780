#pragma once

// The key that sends the input memo's text: Shift+Enter, or, when the user
// chose so, Enter alone (Shift+Enter then breaks the line). The decision
// spans two events: the key-down notes the send key in a flag kept in the
// memo's Tag, and the character event that follows acts on its carriage
// return. Every other Enter keeps the memo's own handling.

namespace yoriba {

enum class SendKey { kShiftEnter, kEnter };

struct KeyDown {
  bool enter = false;  // Return or the keypad's Enter
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  // An input method is composing: its Enter commits the composition and
  // must never send a half-typed text.
  bool composing = false;
};

// Sets tag to 1 for the send key; leaves it alone otherwise. The key itself
// always goes on to the memo.
void NoteSendKey(int& tag, const KeyDown& key, SendKey sendKey);

// True for the carriage return of a noted send key: the caller swallows
// that character and runs the send action. The tag is 0 again before the
// send runs, so a send that fails leaves no stale note that would make the
// next plain Enter send (and empty) the memo.
bool TakeShiftEnter(int& tag, char32_t character);

}  // namespace yoriba
