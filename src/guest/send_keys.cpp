#include "guest/send_keys.h"

namespace yoriba {

void NoteShiftEnter(int& tag, const KeyDown& key) {
  if (key.enter && key.shift && !key.ctrl && !key.alt) tag = 1;
}

bool TakeShiftEnter(int& tag, char32_t character) {
  if (tag != 1 || character != U'\r') return false;
  tag = 0;
  return true;
}

}  // namespace yoriba
