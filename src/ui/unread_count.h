#pragma once

// Chat entries that arrived while the person was not looking at the log
// (the window not active, or another page showing), shown in the window
// title as "(N) Yoriba" and on the log's tab as "Message (N)".

#include <QString>

namespace yoriba {

class UnreadCount {
 public:
  // Entries arrived; they count unless the log was in view. True when they
  // counted, so the window should ask for attention.
  bool Arrived(int entries, bool logInView);
  // The log came into view.
  void Seen() { count_ = 0; }
  int Count() const { return count_; }

  QString Title(const QString& caption) const;
  QString TabText(const QString& name) const;

 private:
  int count_ = 0;
};

}  // namespace yoriba
