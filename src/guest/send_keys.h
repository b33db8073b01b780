#pragma once

// Shift+Enter in the input memo sends its text. The decision spans two
// events: the key-down notes Shift+Enter in a flag kept in the memo's Tag,
// and the character event that follows acts on its carriage return. Enter
// alone, or with Ctrl or Alt held, keeps the memo's own handling.

namespace yoriba {

struct KeyDown {
  bool enter = false;  // Return or the keypad's Enter
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Sets tag to 1 for Enter with exactly Shift held; leaves it alone otherwise.
// The key itself always goes on to the memo.
void NoteShiftEnter(int& tag, const KeyDown& key);

// True for the carriage return of a noted Shift+Enter: the caller swallows
// that character and runs the send action. The tag is 0 again before the
// send runs, so a send that fails leaves no stale note that would make the
// next plain Enter send (and empty) the memo.
bool TakeShiftEnter(int& tag, char32_t character);

}  // namespace yoriba
