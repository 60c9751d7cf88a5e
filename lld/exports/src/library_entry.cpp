// The driver library's entry: search-path set-up at load, and at unload only what other processes wait for.
#include <cstdlib>

#include "lld/device_list.h"
#include "support/diag/diag_thread.h"
#include "support/util/search_path.h"

namespace {

// Calls nothing in the engine: at process exit it is finalised before this
// library. Device semaphores are released, the diagnostic thread stops and the
// list is freed; the device objects are left undestroyed, since their
// destructors may wait on what the ending process has already torn down.
void OnProcessDetach() {
  for (auto& device : pw::lld::Devices().DetachAll()) static_cast<void>(device.release());
  pw::support::StopDiagThread();
}

__attribute__((constructor)) void OnProcessAttach() {
  pw::support::SetupCommonFilesPath("Lumora2010");
  pw::lld::Devices();
  // Makes the diagnostic module now, so that its own teardown is registered
  // before the detach below and runs after it: the thread is stopped first.
  pw::support::StopDiagThread();
  // Registered with this library's handle: runs at its unload and at exit.
  std::atexit(OnProcessDetach);
}

}  // namespace
