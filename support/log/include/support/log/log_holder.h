// The holder of a module's current log object; empty means logging is off.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "support/log/log_interface.h"

namespace pw::support {

// The log object is shared: whoever took it (a traced call, a line being written)
// keeps it alive after the holder lets it go, so the diagnostic thread can stop
// while device-less calls still log.
class CLogInterfacePtr {
 public:
  CLogInterfacePtr() = default;
  CLogInterfacePtr(const CLogInterfacePtr&) = delete;
  CLogInterfacePtr& operator=(const CLogInterfacePtr&) = delete;

  std::shared_ptr<CLogInterface> Get() const;
  // Cheap test for the level-off path: no lock, no reference count.
  bool HasObject() const noexcept { return has_object_.load(std::memory_order_acquire); }

  void Set(std::shared_ptr<CLogInterface> object);
  void Reset();
  // Clears the holder only while it still holds `expected`, so a diagnostic thread
  // that ends late never unpublishes the log object of the thread after it.
  bool ResetIf(const CLogInterface* expected);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<CLogInterface> object_;
  std::atomic<bool> has_object_{false};
};

// This module's holder (each module that links the support library has its own).
CLogInterfacePtr& ModuleLogHolder();

}  // namespace pw::support
