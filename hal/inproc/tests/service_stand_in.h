// The HAL service in the test's own process: IKELHAL objects over HAL I's scanner object or a scripted one, handed out by a local-server activator.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hal/kelhal.h"
#include "hal_scanner_parent.h"
#include "kel_hal_scanner.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object.h"

namespace pw::hal::testing {

// The service's scanner object of one client, as the coclass serves it.
class ScannerService final : public com::ComObject<com::DispatchNotImplemented<IKELHAL>>, public IHALScannerParent {
 public:
  // Loads `lld_file_name` through the search folders, serving `device_path`.
  ScannerService(std::u16string device_path, std::u16string lld_file_name);

  HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
  HRESULT UnlockScanner(LONG* lpStatus) override;
  HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) override;
  HRESULT Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;

  CKELHALScanner& Scanner() { return *scanner_; }
  // Runs after each Read with the metadata buffer's name, as another writer of that buffer would.
  std::function<void(BSTR meta_name)> after_read;

 private:
  void ReleaseScanner() override {}
  void SweepDeadClients() override {}
  void RegisterClient(CKELHALScannerBase* /*scanner*/, std::uint32_t /*pid*/) override {}
  void UnregisterClient(CKELHALScannerBase* /*scanner*/) override {}

  std::unique_ptr<CKELHALScanner> scanner_;
};

// One call that reached a scripted service.
struct ServiceCall {
  std::string method;
  LONG code = 0;  // Control's code word, LockScanner's process id
  std::u16string text_in;
  std::uint32_t buffer_in = 0;  // pvBufIn's 4-byte value
};

// A service that records its calls and answers what it is told.
class ScriptedService final : public com::ComObject<com::DispatchNotImplemented<IKELHAL>> {
 public:
  HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
  HRESULT UnlockScanner(LONG* lpStatus) override;
  HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) override;
  HRESULT Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;

  std::vector<ServiceCall> calls;
  HRESULT answer = 0;          // of every call but code 35
  HRESULT set_pid_answer = 0;  // of code 35
};

// Installs a local-server activator for the ten HAL coclasses while it lives;
// each activation asks `make` for a new service object.
class LocalServerScope {
 public:
  explicit LocalServerScope(std::function<com::ComPtr<IKELHAL>()> make);
  ~LocalServerScope();
  LocalServerScope(const LocalServerScope&) = delete;
  LocalServerScope& operator=(const LocalServerScope&) = delete;

  int activations() const { return *activations_; }

 private:
  std::shared_ptr<int> activations_ = std::make_shared<int>(0);
};

}  // namespace pw::hal::testing
