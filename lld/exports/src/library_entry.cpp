// The driver library's entry: search-path set-up at load, and at unload only what other processes wait for.
#include "lld/device_list.h"
#include "support/diag/diag_thread.h"
#include "support/util/search_path.h"

namespace {

__attribute__((constructor)) void OnProcessAttach() {
  pw::support::SetupCommonFilesPath("Lumora2010");
  pw::lld::Devices();
}

// Calls nothing in the engine: at process exit it is finalised before this
// library. Device semaphores are released, the diagnostic thread stops and the
// list is freed.
__attribute__((destructor)) void OnProcessDetach() {
  for (auto& device : pw::lld::Devices().DetachAll()) static_cast<void>(device.release());
  pw::support::StopDiagThread();
}

}  // namespace
