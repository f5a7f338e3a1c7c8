#pragma once
// A value behind a mutex that remembers when an exception left a locked
// region (std::mutex has no poisoning): every later holder sees the flag,
// so readers can treat a half-written value as unusable.

#include <exception>
#include <mutex>
#include <utility>

namespace tv {

template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  class Guard {
   public:
    explicit Guard(Locked& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool poisoned() const { return owner_.poisoned_; }
    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    Locked& owner_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
  };

  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // read and written only under mutex_
  T value_{};
};

}  // namespace tv
