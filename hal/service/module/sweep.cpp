// The sweep of scanner objects whose client process has ended.
#include <cerrno>
#include <csignal>

#include "service_module.h"

namespace pw::hal::service {

bool ProcessExists(std::uint32_t pid) {
  if (pid == 0 || pid > 0x7FFFFFFF) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void CKELHALServiceModuleT::SweepDeadClients() {
  std::lock_guard list_lock(scanner_list_lock_);
  for (std::size_t i = 0; i < scanner_list_.size();) {
    const std::shared_ptr<CKELHALScanner> scanner = scanner_list_[i];
    const auto pid = static_cast<std::uint32_t>(scanner->GetClientProcessId());
    if (pid == 0 || probe_(pid)) {
      ++i;
      continue;
    }
    {
      std::lock_guard registry_lock(client_registry_lock_);
      for (auto entry = client_process_map_.begin(); entry != client_process_map_.end();) {
        if (entry->second != pid) {
          ++entry;
          continue;
        }
        UnregisterClient(entry->first);
        entry = client_process_map_.begin();
      }
    }
    // The holder takes the object off the list; a call still inside it keeps
    // it alive, and it is destroyed when that call returns.
    if (IHALScannerParent* holder = scanner->GetHolder(); holder != nullptr) holder->ReleaseScanner();
    RemoveScanner(scanner.get());
    i = 0;
  }
}

}  // namespace pw::hal::service
