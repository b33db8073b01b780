/*
 * Matches Shift against the chosen mode, then uses up the tag once.
 */
#include "guest/send_keys.h"

namespace yoriba {

void NoteSendKey(int& tag, const KeyDown& key, SendKey sendKey) {
  if (!key.enter || key.ctrl || key.alt || key.composing) return;
  // With kEnter the right side is false, so Enter without Shift sets the tag.
  if (key.shift == (sendKey == SendKey::kShiftEnter)) tag = 1;
}

bool TakeShiftEnter(int& tag, char32_t character) {
  if (tag != 1 || character != U'\r') return false;
  tag = 0;
  return true;
}

}  // namespace yoriba
