// Values behind a lock that carries a poisoned mark.
//
// C++ locks do not remember failures; the shared state relies on that: a task that fails by an
// escaping exception while it holds a lock marks the lock poisoned for the rest of the process.
// A guard notices this in its destructor (an exception is unwinding through it). A poisoned lock
// can still be taken; each caller decides what the mark means.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>

namespace kv {

namespace detail {

class PoisonFlag {
 public:
  bool is_set() const { return flag_.load(std::memory_order_acquire); }
  void set() { flag_.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> flag_{false};
};

// Marks the flag when the guard is destroyed by unwinding.
class PoisonOnUnwind {
 public:
  explicit PoisonOnUnwind(PoisonFlag& f) : flag_(&f), exceptions_(std::uncaught_exceptions()) {}
  PoisonOnUnwind(PoisonOnUnwind&& o) noexcept : flag_(o.flag_), exceptions_(o.exceptions_) { o.flag_ = nullptr; }
  PoisonOnUnwind(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;
  ~PoisonOnUnwind() {
    if (flag_ && std::uncaught_exceptions() > exceptions_) flag_->set();
  }

 private:
  PoisonFlag* flag_;
  int exceptions_;
};

}  // namespace detail

// A mutex over a value.
template <class T>
class Guarded {
 public:
  template <class... A>
  explicit Guarded(A&&... a) : value_(std::forward<A>(a)...) {}

  class Lock {
   public:
    bool poisoned() const { return poisoned_; }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Guarded;
    Lock(std::mutex& m, T& v, detail::PoisonFlag& f) : lock_(m), poison_(f), value_(&v), poisoned_(f.is_set()) {}
    std::unique_lock<std::mutex> lock_;
    detail::PoisonOnUnwind poison_;
    T* value_;
    bool poisoned_;
  };

  Lock lock() { return Lock(mutex_, value_, poison_); }
  bool is_poisoned() const { return poison_.is_set(); }
  void mark_poisoned() { poison_.set(); }

 private:
  std::mutex mutex_;
  detail::PoisonFlag poison_;
  T value_;
};

// A read-write lock over a value.
template <class T>
class RwGuarded {
 public:
  template <class... A>
  explicit RwGuarded(A&&... a) : value_(std::forward<A>(a)...) {}

  class ReadLock {
   public:
    bool poisoned() const { return poisoned_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }

   private:
    friend class RwGuarded;
    ReadLock(std::shared_mutex& m, const T& v, detail::PoisonFlag& f)
        : lock_(m), poison_(f), value_(&v), poisoned_(f.is_set()) {}
    std::shared_lock<std::shared_mutex> lock_;
    detail::PoisonOnUnwind poison_;
    const T* value_;
    bool poisoned_;
  };

  class WriteLock {
   public:
    bool poisoned() const { return poisoned_; }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class RwGuarded;
    WriteLock(std::shared_mutex& m, T& v, detail::PoisonFlag& f)
        : lock_(m), poison_(f), value_(&v), poisoned_(f.is_set()) {}
    std::unique_lock<std::shared_mutex> lock_;
    detail::PoisonOnUnwind poison_;
    T* value_;
    bool poisoned_;
  };

  ReadLock read() { return ReadLock(mutex_, value_, poison_); }
  WriteLock write() { return WriteLock(mutex_, value_, poison_); }
  bool is_poisoned() const { return poison_.is_set(); }
  void mark_poisoned() { poison_.set(); }

 private:
  std::shared_mutex mutex_;
  detail::PoisonFlag poison_;
  T value_;
};

}  // namespace kv
