// The service module's registry of clients that took over the buttons (control codes 33 and 34).
#include <algorithm>

#include "console_session.h"
#include "service_module.h"

namespace pw::hal::service {

void CKELHALServiceModuleT::RegisterClient(CKELHALScannerBase* scanner, std::uint32_t process_id) {
  // Dead clients are swept first, so a scanner whose process has ended cannot be registered.
  SweepDeadClients();
  std::lock_guard list_lock(scanner_list_lock_);
  // Only objects on the scanner list are registered: one the sweep has taken
  // off may still finish a call.
  if (std::none_of(scanner_list_.begin(), scanner_list_.end(),
                   [scanner](const auto& entry) { return entry.get() == scanner; })) {
    return;
  }
  // The registry lock is taken inside the list lock, the same order the sweep uses.
  std::lock_guard lock(client_registry_lock_);
  // A scanner that is already registered keeps the process id and session it first recorded.
  if (std::find(client_list_.begin(), client_list_.end(), scanner) != client_list_.end()) return;
  client_list_.push_back(scanner);
  client_process_map_[scanner] = process_id;
  // The session recorded here is what UpdateButtonPolling later compares with the console.
  client_session_map_[scanner] = ActiveConsoleSessionId();
  // Any new client turns the own scanner's button polling off, whatever its session.
  if (CKELHALScannerBase* own = own_scanner_; own != nullptr) own->EnableButtonPolling(false);
}

void CKELHALServiceModuleT::UnregisterClient(CKELHALScannerBase* scanner) {
  {
    std::lock_guard lock(client_registry_lock_);
    UnregisterLocked(scanner);
  }
  // Polling is decided again after removal, so it comes back once no remaining client sits on the
  // console.
  UpdateButtonPolling();
}

// The caller holds client_registry_lock_. A pointer that is not registered changes nothing.
void CKELHALServiceModuleT::UnregisterLocked(CKELHALScannerBase* scanner) {
  const auto found = std::find(client_list_.begin(), client_list_.end(), scanner);
  if (found == client_list_.end()) return;
  client_list_.erase(found);
  client_process_map_.erase(scanner);
  client_session_map_.erase(scanner);
}

bool CKELHALServiceModuleT::IsRegisteredClient(CKELHALScannerBase* scanner) {
  std::lock_guard lock(client_registry_lock_);
  return std::find(client_list_.begin(), client_list_.end(), scanner) != client_list_.end();
}

void CKELHALServiceModuleT::UpdateButtonPolling() {
  CKELHALScannerBase* const own = own_scanner_;
  if (own == nullptr) return;
  std::lock_guard lock(client_registry_lock_);
  const std::uint32_t console = ActiveConsoleSessionId();
  // Polling stays off only while some client was registered in the current console session. For
  // example, a client recorded in session 2 with the console now at 3 turns polling back on.
  const bool console_client = std::any_of(client_session_map_.begin(), client_session_map_.end(),
                                          [console](const auto& entry) { return entry.second == console; });
  own->EnableButtonPolling(!console_client);
}

}  // namespace pw::hal::service
