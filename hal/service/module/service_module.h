// CKELHALServiceModuleT: the service module's scanner list, client registry, sweep and event relay.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hal_scanner_parent.h"
#include "instance_configuration.h"
#include "kel_hal_scanner.h"
#include "support/log/log_block.h"

namespace pw::hal::service {

class CKELHALServiceModuleT : public IHALScannerParent, public support::LogBlock {
 public:
  // Whether a process still exists; only "no such process" counts as gone.
  using ProcessProbe = std::function<bool(std::uint32_t pid)>;

  explicit CKELHALServiceModuleT(InstanceConfiguration configuration);
  virtual ~CKELHALServiceModuleT();
  CKELHALServiceModuleT(const CKELHALServiceModuleT&) = delete;
  CKELHALServiceModuleT& operator=(const CKELHALServiceModuleT&) = delete;

  // IHALScannerParent, as the owner of the service's own scanner.
  void ReleaseScanner() override {}
  void SweepDeadClients() override;
  void RegisterClient(CKELHALScannerBase* scanner, std::uint32_t process_id) override;
  void UnregisterClient(CKELHALScannerBase* scanner) override;
  std::u16string FriendlyName() override { return configuration_.friendly_name.Get(); }

  // Relays an event code to the own scanner, then to every client scanner.
  void NotifyAllLLDs(DWORD event_code);
  void UpdateButtonPolling();

  // The scanner list. A scanner object is shared by its holder, the list and
  // whoever is inside a call on it, so it is destroyed only when the last of
  // them lets go.
  void AddScanner(std::shared_ptr<CKELHALScanner> scanner);
  void RemoveScanner(CKELHALScannerBase* scanner);
  std::size_t ScannerCount();
  bool IsRegisteredClient(CKELHALScannerBase* scanner);
  // The list lock, for holders that release under it (lock order: list first).
  std::recursive_mutex& ScannerListLock() { return scanner_list_lock_; }

  // The control handler's threads read it: set it before they start, clear it
  // after they ended.
  void SetOwnScanner(CKELHALScannerBase* own) { own_scanner_ = own; }
  void SetProcessProbe(ProcessProbe probe) { probe_ = std::move(probe); }

  InstanceConfiguration& Configuration() { return configuration_; }

 protected:
  const char* FeatureLiteral() const override { return "CKELHALServiceModuleT"; }

 private:
  void UnregisterLocked(CKELHALScannerBase* scanner);

  std::vector<std::shared_ptr<CKELHALScanner>> scanner_list_;
  std::recursive_mutex scanner_list_lock_;
  InstanceConfiguration configuration_;
  std::vector<CKELHALScannerBase*> client_list_;
  std::map<CKELHALScannerBase*, std::uint32_t> client_process_map_;
  std::map<CKELHALScannerBase*, std::uint32_t> client_session_map_;
  std::recursive_mutex client_registry_lock_;
  std::atomic<CKELHALScannerBase*> own_scanner_{nullptr};
  ProcessProbe probe_;
};

// kill(pid, 0) answering anything but ESRCH.
bool ProcessExists(std::uint32_t pid);

}  // namespace pw::hal::service
