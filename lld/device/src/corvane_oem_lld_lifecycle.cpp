// CKELCorVaneOEMLLD: construction, the device semaphore, open, lock, unlock, close and status.
#include <cstring>

#include "lld/corvane_oem.h"
#include "lld/engine_device_name.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "lld/settings/settings_xml.h"
#include "platform/win_error.h"
#include "support/log/func_trace_holder.h"
#include "support/util/device_on.h"
#include "support/util/wait_with_messages.h"

namespace pw::lld {
namespace {

// Wait results that ReserveDeviceSemaphore tells apart; any other result counts as a failure.
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 258;

// The device serial segment: after the "#" that follows "pid_", up to the next "#".
std::u16string SerialSegment(std::u16string_view path) {
  std::size_t pid = std::u16string_view::npos;
  // OR-ing with 0x20 lower-cases ASCII letters, so "PID_" and "pid_" both match; the underscore is
  // compared exactly. Example: "x#VID_1&PID_2#S9#y" yields "S9".
  for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
    const char16_t p = path[i] | 0x20;
    const char16_t d = path[i + 2] | 0x20;
    if (p == u'p' && (path[i + 1] | 0x20) == u'i' && d == u'd' && path[i + 3] == u'_') {
      pid = i;
      break;
    }
  }
  if (pid == std::u16string_view::npos) return {};
  const std::size_t start = path.find(u'#', pid);
  if (start == std::u16string_view::npos) return {};
  const std::size_t end = path.find(u'#', start + 1);
  // A segment with no closing '#', or an empty one ("##"), gives an empty result.
  if (end == std::u16string_view::npos || end == start + 1) return {};
  return std::u16string(path.substr(start + 1, end - start - 1));
}

}  // namespace

// The calibration event resets itself after one waiter is released; the ended event uses default
// options. Both are unnamed, so they belong to this instance only.
CKELCorVaneOEMLLD::CKELCorVaneOEMLLD(std::u16string_view device_path)
    : CKELBaseLLD(device_path), m_pSettings(std::make_unique<CScannerSettings_CV_OEM>()) {
  platform::sync::EventOptions options;
  options.reset = platform::sync::ResetMode::Auto;
  m_hCalibrationEvent = platform::sync::NamedEvent::Create(std::u16string_view(), options);
  m_hCalibrationEnded = platform::sync::NamedEvent::Create(std::u16string_view(), {});
}

CKELCorVaneOEMLLD::~CKELCorVaneOEMLLD() {
  // A worker still inside the engine is waited for, never abandoned.
  CollectCalibrationThread();
}

// Empty when the path has no serial segment. Otherwise the prefix plus the serial, so every handle
// to the same device shares one name.
std::u16string CKELCorVaneOEMLLD::SemaphoreName() const {
  const std::u16string serial = SerialSegment(m_strDevicePath);
  return serial.empty() ? std::u16string() : m_strSemaphorePrefix + serial;
}

std::uint32_t CKELCorVaneOEMLLD::CreateDeviceSemaphore() {
  const std::u16string name = SemaphoreName();
  // One call opens the semaphore or creates it: count 1 of 1, every account
  // may wait on it and release it.
  if (!name.empty()) m_hSemaphore = platform::sync::NamedSemaphore::Create(name, {1, 1, platform::sync::SignalRights::Everyone});
  // An empty name creates nothing, so the handle stays empty and the call fails.
  if (!m_hSemaphore) {
    LogError("OpenScanner failed to create named semaphore - %s", LogText(name).c_str());
    return LLD_E_OUT_OF_MEMORY;
  }
  return LLD_OK;
}

// Waits up to milliseconds for the device semaphore and marks it held on success. Any other
// outcome closes the handle, so the next lock or stamp creates it again. A timeout becomes
// LLD_E_IN_USE and every other failure LLD_E_OUT_OF_MEMORY.
std::uint32_t CKELCorVaneOEMLLD::ReserveDeviceSemaphore(std::uint32_t milliseconds) {
  const std::uint32_t waited = support::WaitWithMessages(m_hSemaphore, milliseconds);
  if (waited == kWaitObject0) {
    m_bSemaphoreHeld = true;
    return LLD_OK;
  }
  m_hSemaphore.Close();
  if (waited == kWaitTimeout) {
    LogError("OpenScanner failed to reserve the semaphore because is in use");
    return LLD_E_IN_USE;
  }
  LogError("OpenScanner failed to reserve semaphore. GetLastError()=0x%X", waited);
  return LLD_E_OUT_OF_MEMORY;
}

// Releases only what this instance holds; when nothing is held it only clears the flag.
void CKELCorVaneOEMLLD::ReleaseDeviceSemaphore() {
  if (m_bSemaphoreHeld && m_hSemaphore) m_hSemaphore.Release();
  m_bSemaphoreHeld = false;
}

// Opens the device, moving from closed to open. The semaphore is created and reserved for the
// configuration read and always released before returning. If the device is busy but an earlier
// open left initialized DeviceData, it carries on without the semaphore and takes its
// configuration from the cached records. On any failure the engine is unloaded and the handle
// closed.
std::uint32_t CKELCorVaneOEMLLD::OpenScanner() {
  support::CFuncTraceHolder trace(*this, "OpenScanner");
  if (m_ulStatus != kStateClosed) {
    LogError("OpenScanner failed because scanner is already open");
    return LLD_E_WRONG_SEQUENCE;
  }
  // Without a serial segment no process could share the device's lock.
  if (SemaphoreName().empty()) {
    LogError("OpenScanner failed because the device path has no serial - %s", LogText(m_strDevicePath).c_str());
    return LLD_E_CANNOT_CONNECT;
  }
  std::uint32_t result = CreateDeviceSemaphore();
  if (result != LLD_OK) return result;
  result = ReserveDeviceSemaphore(m_ulOpenWait);
  if (result == LLD_E_IN_USE && DeviceData::Instance().Initialized()) {
    result = LLD_OK;  // goes on from the records an earlier open kept
  }
  if (result != LLD_OK) return result;

  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  engine.SetFriendlyName(m_strFriendlyName);
  bool initialized = false;
  if (!engine.LoadLLD(m_strDevicePath, m_strEngineFile, m_ulVendorID, m_ulProductID, m_bReloadOnDemand, false)) {
    result = LLD_E_CANNOT_CONNECT;
  } else {
    initialized = engine.Initialize();
    // Initialize may return false with no error set; the open then goes on, but ReleaseInit is
    // skipped.
    if (!initialized && engine.LastError() != LLD_OK) {
      result = engine.LastError();
      LogError("OpenScanner failed because g_CorVaneOEMScanner.Initialize() failed with error %d",
               static_cast<int>(result));
      engine.UnloadLLD(false);
    } else {
      // The scanner is queried only when the semaphore was actually reserved; otherwise cached
      // records are used.
      result = GetScannerCfg(m_bSemaphoreHeld);
      if (result != LLD_OK) {
        LogError("OpenScanner failed because GetScannerCfg() failed with error %d", static_cast<int>(result));
      }
      if (initialized) engine.ReleaseInit();
      if (result != LLD_OK) engine.UnloadLLD(false);
    }
  }
  // An open never keeps the device reserved; only LockScanner holds the semaphore past its return.
  ReleaseDeviceSemaphore();
  if (result != LLD_OK) {
    m_hSemaphore.Close();
    return result;
  }
  m_ulStatus = kStateOpen;
  return LLD_OK;
}

// Reserves the device, moving from open to locked. pIn holds a 4-byte timeout and may hold a
// 4-byte options word after it, which defaults to 1. Options with bit 0 clear force the
// configuration to be re-read from the scanner. Example: {1500, 0} waits up to 1500 ms and
// re-reads, while {0} does not wait and keeps the loaded configuration.
std::uint32_t CKELCorVaneOEMLLD::LockScanner(const void* pIn, std::size_t stSizeIn) {
  support::CFuncTraceHolder trace(*this, "LockScanner");
  if (m_ulStatus != kStateOpen) {
    LogError("LockScanner failed because m_ulStatus=%d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  if (pIn == nullptr || stSizeIn < 4) return LLD_E_INVALID_PARAMETER;
  if (!support::IsDeviceOn(m_strDevicePath)) return LLD_E_CANNOT_CONNECT;
  std::uint32_t timeout = 0;
  std::memcpy(&timeout, pIn, sizeof timeout);
  std::uint32_t options = 1;
  if (stSizeIn >= 8) std::memcpy(&options, static_cast<const std::uint8_t*>(pIn) + 4, sizeof options);

  // A failed earlier reserve closed the handle, so it is created again here.
  if (!m_hSemaphore) {
    const std::uint32_t created = CreateDeviceSemaphore();
    if (created != LLD_OK) return created;
  }
  const std::uint32_t reserved = ReserveDeviceSemaphore(timeout);
  if (reserved != LLD_OK) return reserved;
  if ((options & 1) == 0) {
    const std::uint32_t read = GetScannerCfg(true);
    if (read != LLD_OK) {
      // A failed re-read gives the semaphore back and the handle stays open.
      ReleaseDeviceSemaphore();
      return read;
    }
  }
  // A fresh lock starts with no sheets counted and at the end-of-job boundary.
  m_ulJobSheetCount = 0;
  m_ulBoundary = kBoundaryEndOfJob;
  m_ulStatus = kStateLocked;
  return LLD_OK;
}

// Gives up the lock from locked or any later state and always ends open.
std::uint32_t CKELCorVaneOEMLLD::UnlockScanner() {
  support::CFuncTraceHolder trace(*this, "UnlockScanner");
  if (m_ulStatus <= kStateOpen) {
    LogError("UnlockScanner failed because is not locked");
    return LLD_E_WRONG_SEQUENCE;
  }
  // A calibration worker may be inside the engine: it ends before the lock goes.
  CollectCalibrationThread();
  // A scan still running ends with its engine job (CancelOperation).
  CancelOperation();
  ReleaseDeviceSemaphore();
  m_ulStatus = kStateOpen;
  return LLD_OK;
}

// Closes the handle from any state but closed. Unlocking from open only returns an error, which is
// not used here. The unload runs under EngineLock so it cannot interleave with a media check.
std::uint32_t CKELCorVaneOEMLLD::CloseScanner() {
  support::CFuncTraceHolder trace(*this, "CloseScanner");
  if (m_ulStatus == kStateClosed) {
    LogError("CloseScanner failed because scanner is not open");
    return LLD_E_WRONG_SEQUENCE;
  }
  UnlockScanner();
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  engine.ReleaseInit();
  engine.ReleaseInit();
  {
    std::lock_guard lock(engine.EngineLock());
    engine.UnloadLLD(false);
  }
  m_hSemaphore.Close();
  m_ulStatus = kStateClosed;
  return LLD_OK;
}

// Drops the handle without releasing the semaphore and clears the held flag, so no later call
// releases it either.
void CKELCorVaneOEMLLD::ReleaseAtProcessDetach() {
  m_bSemaphoreHeld = false;
  m_hSemaphore.Close();
}

// Returns the state, except that a locked handle is reported as closed when the device is off or
// the engine is unloaded. For a network path, a media check runs under EngineLock and its result
// is discarded.
std::uint32_t CKELCorVaneOEMLLD::GetStatus() {
  support::CFuncTraceHolder trace(*this, "GetStatus");
  std::uint32_t state = m_ulStatus;
  if (state == kStateLocked) {
    CCorVaneOEM& engine = g_CorVaneOEMScanner();
    if (!support::IsDeviceOn(m_strDevicePath) || !engine.IsLoaded()) {
      state = kStateClosed;
    } else if (IsNetworkDevicePath(engine.LastDevicePath())) {
      std::lock_guard lock(engine.EngineLock());
      std::uint8_t status = 0;
      engine.MediaCheck(&status);
    }
  }
  if (trace) trace->TraceMsg("m_ulStatus = %d", static_cast<int>(state));
  return state;
}

// Only a scan in progress has anything to cancel. A failed unit release returns the error and
// stays scanning. Otherwise the engine job ends and the handle returns to locked at the end-of-job
// boundary.
std::uint32_t CKELCorVaneOEMLLD::CancelOperation() {
  support::CFuncTraceHolder trace(*this, "CancelOperation");
  if (m_ulStatus != kStateScanning) {
    LogInfo("Cancel operation no work to do, m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_OK;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (!engine.ReleaseUnit()) {
    LogError("CancelOperation failed because m_CorvaneScanner.ReleaseUnit(1) failed with %d",
             static_cast<int>(engine.LastError()));
    return engine.LastError();
  }
  EndEngineJob();
  m_ulStatus = kStateLocked;
  m_ulBoundary = kBoundaryEndOfJob;
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::SessionStateChanged(const void* pIn, std::size_t stSizeIn) {
  support::CFuncTraceHolder trace(*this, "SessionStateChanged");
  if (pIn == nullptr || stSizeIn < 4) return LLD_E_INVALID_PARAMETER;
  std::uint32_t event = 0;
  std::memcpy(&event, pIn, sizeof event);
  if (trace) trace->TraceMsg("pIn = 0x%X, stSizeIn = %d", event, static_cast<int>(stSizeIn));
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  // One event value requests a reload when reload-after-resume is enabled. Another unloads the
  // engine at once when reload-on-demand is enabled. All other values are ignored and the call
  // reports success.
  if (event == 0x4112 && m_bReloadAfterResume) engine.RequestReload();
  if (event == 0x8024 && m_bReloadOnDemand) engine.UnloadLLD(true);
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::ResetCurrentSettings(com::BSTR* pstrOut) {
  support::CFuncTraceHolder trace(*this, "ResetCurrentSettings");
  *pstrOut = nullptr;
  if (m_ulStatus != kStateOpen && m_ulStatus != kStateLocked) {
    LogError("ResetCurrentSettings failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  if (!m_pSettings->Reset()) {
    LogError("ResetCurrentSettings failed m_pSettings->Reset() failed");
    return LLD_E_UNEXPECTED;
  }
  com::Bstr copy = m_pSettings->GetCurrent();
  if (copy.IsNull()) {
    LogError("ResetCurrentSettings failed m_pSettings->GetCurrent() failed");
    return LLD_E_UNEXPECTED;
  }
  *pstrOut = copy.Detach();
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::GetFirmwareVersion(com::BSTR* pstrOut) {
  *pstrOut = com::Bstr(std::u16string_view(m_strFirmwareVersion)).Detach();
  return LLD_OK;
}

// Copies the kept background image and its metadata. This needs a valid background, non-empty data
// and metadata.
std::uint32_t CKELCorVaneOEMLLD::GetBackgroundData(void* pOut, std::size_t* pstOutBuffSize, com::BSTR* pstrOut) {
  support::CFuncTraceHolder trace(*this, "GetBackgroundData");
  if (!m_bBackgroundValid || m_pbyBackground.empty() || m_bstrLastMetaData.IsNull()) {
    LogError("GetBackgroundData failed because ");
    return LLD_E_WRONG_SEQUENCE;
  }
  if (pstOutBuffSize == nullptr) return LLD_E_INVALID_PARAMETER;
  const std::size_t capacity = *pstOutBuffSize;
  *pstOutBuffSize = m_pbyBackground.size();
  if (capacity < m_pbyBackground.size()) {
    LogError("GetBackgroundData failed because ");
    return LLD_E_INVALID_PARAMETER;
  }
  if (pOut == nullptr || pstrOut == nullptr) return LLD_E_INVALID_PARAMETER;
  std::memcpy(pOut, m_pbyBackground.data(), m_pbyBackground.size());
  *pstrOut = m_bstrLastMetaData.Copy();
  return LLD_OK;
}

}  // namespace pw::lld
