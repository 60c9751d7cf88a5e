// The driver library's entry: the search-path set-up and the device list when it is loaded.
#include "lld/device_list.h"
#include "support/util/search_path.h"

namespace {

// What leaving the process does is arranged at the first open (process_detach.h).
__attribute__((constructor)) void OnProcessAttach() {
  pw::support::SetupCommonFilesPath("Lumora2010");
  pw::lld::Devices();
}

}  // namespace
