// Compiled, never run: each CASE but 0 breaks a locking rule, and the build
// with Clang's thread-safety analysis must refuse it; CASE 0 keeps every
// rule and must build. Shows that the flags and annotations the product is
// built with catch what they are there for.

#include "sync/thread_annotations.h"

namespace yoriba {

class Ranked {
 public:
  void OuterThenInner() EXCLUDES(outer_, inner_) {
    MutexLock outer(outer_);
    MutexLock inner(inner_);
    ++count_;
  }
  // Takes the outer lock, so it must never be called with the inner held.
  void TakeOuter() EXCLUDES(outer_, inner_) { MutexLock outer(outer_); }
  void CountLocked() REQUIRES(inner_) { ++count_; }

#if CASE == 1  // the inner lock, then the outer one, in one function
  void Inverted() {
    MutexLock inner(inner_);
    MutexLock outer(outer_);
  }
#elif CASE == 2  // the same inversion through a call
  void InvertedThroughACall() {
    MutexLock inner(inner_);
    TakeOuter();
  }
#elif CASE == 3  // a guarded field without its lock
  void Unguarded() { ++count_; }
#elif CASE == 4  // a function that needs a lock, called without it
  void CallsWithoutTheLock() { CountLocked(); }
#elif CASE == 5  // a lock taken twice
  void Twice() {
    MutexLock outer(outer_);
    TakeOuter();
  }
#endif

 private:
  Mutex outer_ ACQUIRED_BEFORE(inner_);
  Mutex inner_;
  int count_ GUARDED_BY(inner_) = 0;
};

}  // namespace yoriba
