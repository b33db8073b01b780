#pragma once

// Which lock guards which field, said in a form the compiler checks: Clang's
// thread-safety analysis (-Wthread-safety) proves that every guarded field
// is touched with its lock held and every lock is taken and released in
// pairs. The macros are empty for other compilers. std::mutex carries no
// capability attribute in libstdc++, so the locks are the thin Mutex and
// MutexLock below.

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define YORIBA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define YORIBA_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) YORIBA_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY YORIBA_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) YORIBA_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) YORIBA_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) YORIBA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) YORIBA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) YORIBA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) YORIBA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) YORIBA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) YORIBA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) YORIBA_THREAD_ANNOTATION(assert_capability(x))
#define NO_THREAD_SAFETY_ANALYSIS YORIBA_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace yoriba {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds a Mutex for its own lifetime.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// A condition variable waited on with a Mutex held; the Mutex is named at
// each wait so that the analysis knows which one. The caller tests its
// condition in its own loop around the waits, where the analysis sees the
// lock held (it cannot see into a predicate lambda).
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait(Mutex& held) REQUIRES(held) {
    std::unique_lock lock(held.mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  // False once deadline has passed (the lock held again either way).
  bool WaitUntil(Mutex& held, std::chrono::steady_clock::time_point deadline) REQUIRES(held) {
    std::unique_lock lock(held.mutex_, std::adopt_lock);
    const bool woken = condition_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return woken;
  }
  void SignalAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace yoriba
