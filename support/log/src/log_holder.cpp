// The holder of a module's current log object.
#include "support/log/log_holder.h"

#include <utility>

namespace pw::support {

std::shared_ptr<CLogInterface> CLogInterfacePtr::Get() const {
  std::lock_guard lock(mutex_);
  return object_;
}

void CLogInterfacePtr::Set(std::shared_ptr<CLogInterface> object) {
  std::shared_ptr<CLogInterface> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(object_, std::move(object));
    has_object_.store(object_ != nullptr, std::memory_order_release);
  }
  // `old` may be the last reference: destroy it outside the lock.
}

void CLogInterfacePtr::Reset() { Set(nullptr); }

bool CLogInterfacePtr::ResetIf(const CLogInterface* expected) {
  std::shared_ptr<CLogInterface> old;
  std::lock_guard lock(mutex_);
  if (object_.get() != expected) return false;
  old = std::move(object_);
  object_.reset();
  has_object_.store(false, std::memory_order_release);
  // `old` is declared before the guard, so it is destroyed after the unlock.
  return true;
}

CLogInterfacePtr& ModuleLogHolder() {
  static CLogInterfacePtr holder;
  return holder;
}

}  // namespace pw::support
