// A text that one thread may change while others read it: every access is a copy taken under its own lock.
#pragma once

#include <mutex>
#include <string>
#include <utility>

namespace pw::hal::service {

class GuardedText {
 public:
  GuardedText() = default;
  GuardedText(std::u16string text) : text_(std::move(text)) {}  // NOLINT: assigned from plain text
  GuardedText(const GuardedText& other) : text_(other.Get()) {}
  GuardedText& operator=(const GuardedText& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  GuardedText& operator=(std::u16string text) {
    Set(std::move(text));
    return *this;
  }

  std::u16string Get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return text_.empty();
  }
  void Set(std::u16string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  // Replaces the text by what `change` makes of it, in one step under the lock.
  template <typename Change>
  void Update(Change&& change) {
    std::lock_guard lock(mutex_);
    text_ = std::forward<Change>(change)(std::as_const(text_));
  }

 private:
  mutable std::mutex mutex_;
  std::u16string text_;
};

}  // namespace pw::hal::service
