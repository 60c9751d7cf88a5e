// Control codes 14 and 15: connect the scanner object to the device and close it again.
#include "hal/results.h"
#include "kel_hal_scanner_base.h"
#include "log_text.h"
#include "reading_flag.h"

namespace pw::hal {

HRESULT CKELHALScannerBase::ControlOpen() {
  if (control_ == nullptr) return com::E_FAIL;
  if (ReadingFlag::IsSet()) return KELHAL_ERROR_BUSY;
  // A second open would leave the first handle's LLD device behind for the rest
  // of the process: a connected object keeps the handle it has.
  if (connected_) return com::S_OK;
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
    LogFmtInfo("Attempting to connect to scanner: %s", LogText(device_path_).c_str());
  }
  std::size_t size = sizeof(device_);
  com::Bstr result;
  connected_ = CallLld(nullptr, LLD_CC_OPEN_DEVICE, device_path_.c_str(), nullptr, nullptr, 0, &device_, &size, result);
  if (connected_) return com::S_OK;
  device_ = nullptr;
  const HRESULT hr = ResultSaysInUse(result) ? KELHAL_ERROR_BUSY : com::E_FAIL;
  if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("Failed connecting to scanner: %s", LogText(device_path_).c_str());
  }
  return hr;
}

HRESULT CKELHALScannerBase::ControlClose() { return UnlockAndClose() ? com::S_OK : com::E_FAIL; }

}  // namespace pw::hal
