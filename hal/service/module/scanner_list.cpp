// The service module's scanner list and its event relay.
#include <algorithm>

#include "console_session.h"
#include "service_module.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal::service {

CKELHALServiceModuleT::CKELHALServiceModuleT(InstanceConfiguration configuration)
    : configuration_(std::move(configuration)), probe_(ProcessExists) {
  support::CFuncTraceHolder trace(*this, "CKELHALServiceModuleT::CTOR");
}

CKELHALServiceModuleT::~CKELHALServiceModuleT() {
  support::CFuncTraceHolder trace(*this, "CKELHALServiceModuleT::~CTOR");
}

void CKELHALServiceModuleT::AddScanner(std::shared_ptr<CKELHALScanner> scanner) {
  std::lock_guard lock(scanner_list_lock_);
  scanner_list_.push_back(std::move(scanner));
}

void CKELHALServiceModuleT::RemoveScanner(CKELHALScannerBase* scanner) {
  std::lock_guard lock(scanner_list_lock_);
  const auto found = std::find_if(scanner_list_.begin(), scanner_list_.end(),
                                  [scanner](const auto& entry) { return entry.get() == scanner; });
  if (found != scanner_list_.end()) scanner_list_.erase(found);
  UnregisterClient(scanner);
}

std::size_t CKELHALServiceModuleT::ScannerCount() {
  std::lock_guard lock(scanner_list_lock_);
  return scanner_list_.size();
}

void CKELHALServiceModuleT::NotifyAllLLDs(DWORD event_code) {
  support::CFuncTraceHolder trace(*this, "CKELHALScannerServiceModule::NotifyAllLLDs");
  if (trace) trace->TraceMsg("dwEventType = 0x%X", static_cast<unsigned>(event_code));
  if (CKELHALScannerBase* own = own_scanner_; own != nullptr) {
    own->SessionStateChanged(event_code);
    // A console that logind leaves without a session hears no connect after
    // the disconnect: the switch is re-decided then.
    if (event_code == 1 || (event_code == 2 && ActiveConsoleSessionId() == kNoConsoleSession)) UpdateButtonPolling();
  }
  // A scanner's event handling may pump messages while it waits for its own
  // lock, and a call dispatched there may take the list lock: the relay works
  // on a snapshot so it never holds the list lock while a scanner's is awaited.
  std::vector<std::shared_ptr<CKELHALScanner>> snapshot;
  {
    std::lock_guard lock(scanner_list_lock_);
    snapshot = scanner_list_;
  }
  for (const auto& scanner : snapshot) scanner->SessionStateChanged(event_code);
}

}  // namespace pw::hal::service
