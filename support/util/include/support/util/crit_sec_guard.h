// Holds a critical section (a recursive mutex) for the guard's lifetime.
#pragma once

#include <mutex>

namespace pw::support {

// Null holds nothing; the section is entered at construction and left at destruction.
class CCritSecGuard {
 public:
  explicit CCritSecGuard(std::recursive_mutex* section) : section_(section) {
    if (section_ != nullptr) section_->lock();
  }
  ~CCritSecGuard() {
    if (section_ != nullptr) section_->unlock();
  }
  CCritSecGuard(const CCritSecGuard&) = delete;
  CCritSecGuard& operator=(const CCritSecGuard&) = delete;

 private:
  std::recursive_mutex* section_;
};

}  // namespace pw::support
