// What the driver does when it leaves a process: release, stop, free; nothing in the engine.
#include "lld/process_detach.h"

#include <cstdlib>
#include <mutex>

#include "lld/device_list.h"
#include "support/diag/diag_thread.h"

namespace pw::lld {

void OnProcessDetach() {
  for (auto& device : Devices().DetachAll()) static_cast<void>(device.release());
  support::StopDiagThreadAtDetach();
}

void RegisterProcessDetach() {
  static std::once_flag once;
  // Registered with this module's handle: runs at its unload and at exit.
  std::call_once(once, [] { std::atexit([] { OnProcessDetach(); }); });
}

}  // namespace pw::lld
