// CKELHALScannerInProc: construction, destruction and the lock, unlock and read forwards.
#include "kel_hal_scanner_inproc.h"

#include "hal/control_codes.h"
#include "hal/log_text.h"
#include "hal/results.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

// ui_file_name_ is the bare file name that raw_DLLPath appends to this library's folder.
CKELHALScannerInProc::CKELHALScannerInProc()
    : ui_file_name_(u"libPW5150ZR.so") {
  support::CFuncTraceHolder trace(*this, "ctor<ScannerIP>");
}

CKELHALScannerInProc::~CKELHALScannerInProc() {
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) LogFmtInfo("~ctor(ScannerIP)");
  // The service's object goes with its last reference; nothing is sent to it.
  service_ = nullptr;
  consumer_ = nullptr;
  meta_buffer_ = nullptr;
}

// The method name appears twice in the format: once to make raw_<method> and once after "on".
void CKELHALScannerInProc::LogServiceFailure(const char* method, HRESULT hr) {
  if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    // The code is cast to unsigned so a failure prints as eight hex digits, for example
    // 0x80004005.
    LogFmtError("CKELHALScannerInProc::raw_%s HAL Service threw exception 0x%08X on %s", method,
                 static_cast<unsigned>(hr), method);
  }
}

HRESULT CKELHALScannerInProc::raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) LogFmtInfo("LockScanner Entered");
  if ((_getDataFlag() & support::kLogInfo) && GetLogObject()) {
    LogDataFmtInfo("LockScanner Params: PID = 0x%08X, DWORD dwTimeout = %d", static_cast<unsigned>(lPID),
                    static_cast<int>(dwTimeout));
  }
  // A zero PID or a null status pointer is refused before anything is written through lpStatus.
  if (lPID == 0 || lpStatus == nullptr) return com::E_INVALIDARG;
  // Without a service this ends as E_NOTIMPL, and the exit log shows *lpStatus as the caller left
  // it.
  HRESULT result = com::E_NOTIMPL;
  if (service_ != nullptr) {
    // critical_section_ serializes lock and unlock, and their changes to locked_, among threads
    // sharing this object; raw_Read does not take it.
    std::lock_guard lock(critical_section_);
    *lpStatus = 0;
    // Set before the forward and kept whatever the service answers: the
    // client's unlock must reach the service even after a busy answer.
    locked_ = true;
    result = service_->LockScanner(lPID, lpStatus, dwTimeout);
    if (com::FAILED(result)) LogServiceFailure("LockScanner", result);
  }
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
    LogFmtInfo("LockScanner Exit. [0x%08X]", static_cast<unsigned>(*lpStatus));
  }
  return result;
}

HRESULT CKELHALScannerInProc::raw_UnlockScanner(LONG* lpStatus) {
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) LogFmtInfo("UnlockScanner Entered");
  // The checks run in this order: null pointer gives E_INVALIDARG, then not locked gives E_FAIL,
  // then no service gives E_NOTIMPL. A second unlock after a successful one therefore gets E_FAIL.
  if (lpStatus == nullptr) return com::E_INVALIDARG;
  if (!locked_) return com::E_FAIL;
  if (service_ == nullptr) return com::E_NOTIMPL;
  HRESULT result;
  {
    std::lock_guard lock(critical_section_);
    *lpStatus = 0;
    result = service_->UnlockScanner(lpStatus);
    if (com::FAILED(result)) {
      LogServiceFailure("UnlockScanner", result);
    } else {
      // locked_ is cleared only when the service succeeds, so a failed unlock can be tried again.
      locked_ = false;
    }
  }
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
    LogFmtInfo("UnlockScanner Exit. [0x%08X]", static_cast<unsigned>(*lpStatus));
  }
  return result;
}

HRESULT CKELHALScannerInProc::raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
  support::CFuncTraceHolder trace(*this, "CKELHALScannerInProc::raw_Read");
  if (trace) {
    trace->TraceMsg("strMMRasterName = %s, strMMMetaData = %s, lSessionBoundary = 0x%08X",
                    LogText(strMMRasterName).c_str(), LogText(strMMMetaData).c_str(),
                    static_cast<unsigned>(lSessionBoundary));
  }
  // Any earlier LockScanner that reached the service satisfies this check, even one the service
  // answered busy.
  if (!locked_) return KELHAL_E_NOT_LOCKED;
  if (lSessionBoundary < SESSION_BOUNDARY_DATA || lSessionBoundary > SESSION_BOUNDARY_JOB) {
    return KELHAL_E_BAD_SESSION_LEVEL;
  }
  // locked_ is set only while a service exists, so a locked object without a service is unexpected
  // rather than unimplemented.
  if (service_ == nullptr) return com::E_UNEXPECTED;
  // The read runs outside critical_section_.
  const HRESULT result = service_->Read(strMMRasterName, strMMMetaData, lSessionBoundary);
  if (com::FAILED(result)) LogServiceFailure("Read", result);
  return result;
}

}  // namespace pw::hal
