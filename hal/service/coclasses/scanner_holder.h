// CHALScannnerT: the holder that makes and releases one client's scanner object (the name keeps its three n).
#pragma once

#include <memory>
#include <mutex>

#include "hal_scanner_parent.h"
#include "kel_hal_scanner.h"

namespace pw::hal::service {

class CKELHALServiceModuleT;

class CHALScannnerT final : public IHALScannerParent {
 public:
  explicit CHALScannnerT(CKELHALServiceModuleT& module) : module_(module) {}
  ~CHALScannnerT();
  CHALScannnerT(const CHALScannnerT&) = delete;
  CHALScannnerT& operator=(const CHALScannnerT&) = delete;

  // Makes the scanner object and puts it on the module's list; false when it
  // could not be made (the holder then answers every call without one).
  bool CreateScanner();

  // The scanner object for the length of one call: the sweep may take it off
  // meanwhile, and it is destroyed when the call lets go. Null when there is none.
  std::shared_ptr<CKELHALScanner> Scanner();

  void ReleaseScanner() override;
  void SweepDeadClients() override {}
  void RegisterClient(CKELHALScannerBase* scanner, std::uint32_t process_id) override;
  void UnregisterClient(CKELHALScannerBase* scanner) override;

  CKELHALServiceModuleT& Module() { return module_; }

 private:
  CKELHALServiceModuleT& module_;
  std::mutex pointer_lock_;
  std::shared_ptr<CKELHALScanner> scanner_;
};

}  // namespace pw::hal::service
