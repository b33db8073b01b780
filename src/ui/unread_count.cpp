/*
 * Adds up entries that arrive out of view and shows the sum until Seen clears it.
 */
#include "ui/unread_count.h"

namespace yoriba {

bool UnreadCount::Arrived(int entries, bool logInView) {
  if (logInView || entries <= 0) return false;
  count_ += entries;
  return true;
}

QString UnreadCount::Title(const QString& caption) const {
  // The caption goes in last, so a "%1" inside it stays untouched.
  return count_ == 0 ? caption : QStringLiteral("(%1) %2").arg(count_).arg(caption);
}

QString UnreadCount::TabText(const QString& name) const {
  return count_ == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(count_);
}

}  // namespace yoriba
