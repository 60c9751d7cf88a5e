// The scanner object's life, its LLD binding, the lock protocol and the connection.
#include "kel_hal_scanner_base.h"

#include <chrono>
#include <thread>

#include "console_session.h"
#include "hal/results.h"
#include "log_text.h"
#include "platform/com/activation.h"
#include "reading_flag.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

namespace {
// Ten attempts with 500 ms pauses: a device that never opens costs about five seconds in
// ConnectScanner.
constexpr int kConnectAttempts = 10;
constexpr auto kConnectPause = std::chrono::milliseconds(500);
}  // namespace

CKELHALScannerBase::CKELHALScannerBase(IHALScannerParent* holder, std::u16string device_path,
                                       std::u16string lld_file_name, std::u16string firmware_updater_path,
                                       bool own_scanner)
    : holder_(holder),
      client_session_(kNoConsoleSession),
      device_path_(std::move(device_path)),
      lld_file_name_(std::move(lld_file_name)),
      firmware_updater_path_(std::move(firmware_updater_path)),
      own_scanner_(own_scanner) {
  com::CoFreeUnusedLibraries();
  support::CFuncTraceHolder trace(*this, "CKELHALScannerBase");
  const std::string name = LogText(lld_file_name_);
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
    LogFmtInfo("Attempting to load LLD named %s", name.c_str());
  }
  // Loads the LLD by its converted name from the search path. On failure both entry points stay
  // null and every CallLld returns false.
  lld_ = dylib::Library::OpenFromSearchPath(name);
  if (!lld_) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("Failed to Load LLD Name: %s, GetLastError=0x%08X", name.c_str(), lld_.WinError());
    }
  } else {
    control_ = lld_.Function<LldControlFunction>(kLldControlName);
    if (control_ == nullptr && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("Failed to import Control function, GetLastError=0x%08X", lld_.WinError());
    }
    read_ = lld_.Function<LldReadFunction>(kLldReadName);
    if (read_ == nullptr && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("Failed to import Read function, GetLastError=0x%08X", lld_.WinError());
    }
    // Without both entry points the object has no LLD at all.
    if (control_ == nullptr || read_ == nullptr) {
      control_ = nullptr;
      read_ = nullptr;
      lld_.Close();
    }
  }
  // Created whether or not the LLD loaded; ResultSaysInUse parses into result_store_.
  meta_store_ = std::make_unique<support::MSXML6StoreSTL>();
  result_store_ = std::make_unique<support::MSXML6StoreSTL>();
}

// The device thread is stopped first. Then buffers, allocator and stores are released.
// UnlockAndClose runs while control_ is still set, because CallLld needs it. Only after that are
// the entry points cleared and the library unloaded.
CKELHALScannerBase::~CKELHALScannerBase() {
  support::CFuncTraceHolder trace(*this, "CKELHALScannerBase::~CKELHALScannerBase");
  if (device_thread_.joinable()) StopOwnDeviceThread();
  // Buffers still here were never released by the client; they are only logged before the map
  // drops them.
  for (const auto& [name, buffer] : vbuffers_) {
    if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
      LogFmtInfo("Closing orphaned MMFile: %s", LogText(name).c_str());
    }
  }
  vbuffers_.clear();
  allocator_ = nullptr;
  meta_store_.reset();
  result_store_.reset();
  UnlockAndClose();
  control_ = nullptr;
  read_ = nullptr;
  lld_.Close();
}

// The final unlock and close of the destructor and of control code 15: both
// flags are cleared before the LLD is asked, whatever it answers. False when
// the close failed.
bool CKELHALScannerBase::UnlockAndClose() {
  com::Bstr result;
  if (locked_) {
    locked_ = false;
    ReadingFlag::ClearIfOwner(this);
    if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
      LogFmtInfo("Attempting to close the scanner: %s", LogText(device_path_).c_str());
    }
    if (!CallLld(device_, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, result) &&
        (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("Failed to unlock scanner");
    }
  }
  // Example: locked but never connected, the unlock is tried and true is returned without a close.
  if (!connected_) return true;
  connected_ = false;
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
    LogFmtInfo("Attempting to close the scanner: %s", LogText(device_path_).c_str());
  }
  // The close and the clearing of device_ happen under the same mutex that raw_LockScanner holds
  // while it uses device_.
  std::lock_guard lock(critical_section_);
  const bool closed = CallLld(device_, LLD_CC_CLOSE_DEVICE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, result);
  device_ = nullptr;
  if (!closed && (_getFeatureFlag() & support::kLogError) && GetLogObject()) LogFmtError("Failed to disconnect scanner");
  return closed;
}

bool CKELHALScannerBase::CallLld(void* device, std::uint32_t code, const char16_t* text_in, BSTR* text_out,
                                 const void* bytes_in, std::size_t size_in, void* bytes_out, std::size_t* size_out,
                                 com::Bstr& result) {
  // Cleared first, so a reused Bstr never carries the previous call's document. Without control_
  // the LLD is not called and the call counts as failed. Any nonzero return from the LLD counts as
  // success.
  result.Clear();
  if (control_ == nullptr) return false;
  return control_(device, code, text_in, text_out, bytes_in, size_in, bytes_out, size_out, result.Put()) != 0;
}

// Any failure (no document, failed initialize, parse or seek) counts as not in use. The caller
// then reports E_FAIL rather than busy.
bool CKELHALScannerBase::ResultSaysInUse(const com::Bstr& result) {
  result_store_->Uninitialize();
  if (result.IsNull() || !result_store_->Initialize() || !result_store_->ParseXML(result.ToU16String().c_str()) ||
      !result_store_->SeekRootNode()) {
    return false;
  }
  return result_store_->GetInt(u"/Result/ErrorCode", 1) == kLldErrorInUse;
}

// The checks run in order. No LLD gives E_FAIL. An existing lock gives S_OK and hands the lock to
// lPID without asking the LLD. A console session other than the client's gives busy. Otherwise the
// LLD is asked with the timeout.
HRESULT CKELHALScannerBase::raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
  support::CFuncTraceHolder trace(*this, "CKELHALScannerBase::raw_LockScanner");
  if (trace) {
    trace->TraceMsg("LONG lPID = 0x%08X, LONG* lpStatus = 0x%08X, DWORD dwTimeout = %d",
                    static_cast<unsigned>(lPID), static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(lpStatus)),
                    static_cast<int>(dwTimeout));
    // Nothing to show at exit without a status.
    trace->RegisterOutParams("*lpStatus = 0x%08X", lpStatus, support::kOutInt32, nullptr);
  }
  // Rejected before the mutex is taken, so *lpStatus is not written for these arguments.
  if (lPID == 0 || lpStatus == nullptr) return com::E_INVALIDARG;
  HRESULT hr = com::E_FAIL;
  {
    std::lock_guard lock(critical_section_);
    *lpStatus = 0;
    if (control_ == nullptr) {
      hr = com::E_FAIL;
    } else if (locked_) {
      hr = com::S_OK;
      client_process_id_ = lPID;
    } else if (ActiveConsoleSessionId() != client_session_) {
      hr = KELHAL_ERROR_BUSY;
    } else {
      com::Bstr result;
      // Copied to a DWORD, so the LLD gets its address and a fixed size.
      const DWORD timeout = dwTimeout;
      locked_ = CallLld(device_, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &timeout, sizeof(timeout), nullptr,
                        nullptr, result);
      if (locked_) {
        hr = com::S_OK;
        client_process_id_ = lPID;
      } else {
        hr = ResultSaysInUse(result) ? KELHAL_ERROR_BUSY : com::E_FAIL;
      }
    }
  }
  // Logged after the mutex is released.
  if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
    LogFmtInfo("LockScanner Exit. lpStatus = [0x%08X]", static_cast<unsigned>(*lpStatus));
  }
  return hr;
}

HRESULT CKELHALScannerBase::raw_UnlockScanner(LONG* lpStatus) {
  HRESULT hr = com::E_INVALIDARG;  // read by the trace's exit line, so it outlives the trace
  support::CFuncTraceHolder trace(*this, "CKELHALScannerBase::raw_UnlockScanner");
  if (trace) {
    trace->TraceMsg("LONG* lpStatus = 0x%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(lpStatus)));
    trace->RegisterOutParams("hr = 0x%08X", &hr, support::kOutInt32, nullptr);
  }
  // hr starts as E_INVALIDARG, so a null status returns it.
  if (lpStatus == nullptr) return hr;
  std::lock_guard lock(critical_section_);
  *lpStatus = 0;
  if (control_ == nullptr) return hr = com::E_FAIL;
  // Unlocking when not locked succeeds, so a second unlock is harmless.
  if (!locked_) return hr = com::S_OK;
  // The reading flag is cleared before the LLD is asked, even if the unlock then fails.
  ReadingFlag::ClearIfOwner(this);
  com::Bstr result;
  const bool unlocked = CallLld(device_, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, result);
  // A failed unlock leaves the object locked; a later unlock, close or the destructor tries again.
  locked_ = !unlocked;
  return hr = unlocked ? com::S_OK : com::E_FAIL;
}

bool CKELHALScannerBase::ConnectScanner() {
  // Already connected returns true without calling the LLD.
  if (connected_) return true;
  for (int attempt = 0; attempt < kConnectAttempts && !connected_; ++attempt) {
    // Reset each attempt, so every open call gets the full handle size. On success the handle is
    // written into device_.
    std::size_t size = sizeof(device_);
    com::Bstr result;
    connected_ = CallLld(nullptr, LLD_CC_OPEN_DEVICE, device_path_.c_str(), nullptr, nullptr, 0, &device_, &size,
                         result);
    if (!connected_) std::this_thread::sleep_for(kConnectPause);
  }
  return connected_;
}

// The disconnect event is sent only when a handle exists. The close result is ignored, and the
// state is cleared either way.
void CKELHALScannerBase::DisconnectScanner() {
  if (!connected_) return;
  com::Bstr result;
  if (device_ != nullptr) {
    const std::uint32_t event = kLldEventDisconnect;
    CallLld(device_, LLD_CC_SESSION_STATE_CHANGED, nullptr, nullptr, &event, sizeof(event), nullptr, nullptr, result);
  }
  CallLld(device_, LLD_CC_CLOSE_DEVICE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, result);
  connected_ = false;
  device_ = nullptr;
}

// No object of the system runs the base class's own answer.
bool CKELHALScannerBase::IsFirmwareUpdateNeeded() { return false; }
LONG CKELHALScannerBase::GetClientProcessId() { return client_process_id_; }
DWORD CKELHALScannerBase::GetClientSession() { return client_session_; }
IHALScannerParent* CKELHALScannerBase::GetHolder() { return holder_; }
bool CKELHALScannerBase::IsCalibrationNeeded() { return false; }
// The atomic lets the device thread see the change on its next pass without the mutex.
void CKELHALScannerBase::EnableButtonPolling(bool enable) { button_polling_ = enable; }

}  // namespace pw::hal
