// The host's IModuleConsumer: the abort switch a module reads.
#pragma once

#include <atomic>

#include "hal/inproc/module_interfaces.h"
#include "platform/com/object.h"

namespace pw::modulehost {

class Consumer final : public com::ComObject<com::DispatchNotImplemented<hal::IModuleConsumer>> {
 public:
  com::HRESULT GetAbortFlag(com::VARIANT_BOOL* abort) override;
  void SetAbort(bool abort) { abort_.store(abort); }

 private:
  std::atomic<bool> abort_{false};
};

}  // namespace pw::modulehost
