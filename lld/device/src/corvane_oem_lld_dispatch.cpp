// CKELCorVaneOEMLLD::DoControlCode: the lazy engine reload and the dispatch of a device control code.
#include <cstring>

#include "lld/control_codes.h"
#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "support/log/func_trace_holder.h"
#include "support/util/device_on.h"

namespace pw::lld {
namespace {

// Answers a 4-byte result through pOut when the capacity allows it.
std::uint32_t FourBytes(std::uint32_t value, void* pOut, std::size_t* pstOutBuffSize) {
  // Needs an output buffer and a capacity of at least 4; on failure *pstOutBuffSize is left
  // unchanged. On success it writes the value and reports 4 bytes.
  if (pOut == nullptr || pstOutBuffSize == nullptr || *pstOutBuffSize < 4) return LLD_E_INVALID_PARAMETER;
  std::memcpy(pOut, &value, sizeof value);
  *pstOutBuffSize = 4;
  return LLD_OK;
}

}  // namespace

// Routes each control code to its handler and returns that handler's result. Codes with no case
// return LLD_E_NOT_IMPLEMENTED. The buffer checks for the 4-byte outputs are made here for
// GET_STATUS and POLL_SENSOR. For GET_CALIBRATION_STATUS they are left to the handler.
std::uint32_t CKELCorVaneOEMLLD::DoControlCode(std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut,
                                               void* pIn, std::size_t stSizeIn, void* pOut,
                                               std::size_t* pstOutBuffSize) {
  support::CFuncTraceHolder trace(*this, "DoControlCode");
  if (trace) trace->TraceMsg("dwControlCode = %d", static_cast<int>(code));

  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  // Lazy reload before a device code: it runs only with reload-on-demand enabled and while the
  // engine is unloaded. It also needs at least one user and a device that is present.
  // SESSION_STATE_CHANGED is excluded because that handler may unload the engine itself. LoadLLD's
  // result is not checked; the handler then meets whatever state the engine is in.
  if (m_bReloadOnDemand && (code & LLD_CC_DEVICE) != 0 && code != LLD_CC_SESSION_STATE_CHANGED &&
      !engine.IsLoaded() && engine.Users() > 0 && support::IsDeviceOn(m_strDevicePath)) {
    engine.LoadLLD(m_strDevicePath, m_strEngineFile, m_ulVendorID, m_ulProductID, m_bReloadOnDemand, true);
  }

  switch (code) {
    case LLD_CC_UNLOCK_SCANNER:
      return UnlockScanner();
    case LLD_CC_CANCEL_OPERATION:
      return CancelOperation();
    case LLD_CC_GET_STATUS:
      // GetStatus runs before the output buffer is checked, so it is called even when the buffer
      // is refused.
      return FourBytes(GetStatus(), pOut, pstOutBuffSize);
    case LLD_CC_LOCK_SCANNER:
      return LockScanner(pIn, stSizeIn);
    case LLD_CC_SESSION_STATE_CHANGED:
      return SessionStateChanged(pIn, stSizeIn);
    case LLD_CC_GET_SCANNER_INFO:
      return GetScannerInfoString(pstrOut);
    case LLD_CC_GET_SUPPORTED:
      return GetScannerSupportedString(pstrOut);
    case LLD_CC_GET_CURRENT:
      return GetScannerCurrentString(pstrOut);
    case LLD_CC_SET_CURRENT:
      return SetScannerCurrentString(strIn, pstrOut);
    case LLD_CC_RESET_CURRENT:
      return ResetCurrentSettings(pstrOut);
    case LLD_CC_START_CALIBRATION:
      return StartCalibration(pstrOut);
    case LLD_CC_POLL_BUTTONS:
      return PollButtons(pIn, stSizeIn, pstrOut);
    case LLD_CC_GET_CALIBRATION_STATUS: {
      // A missing size pointer is passed on as capacity 0. The size becomes 4 on success and 0
      // otherwise.
      const std::size_t capacity = pstOutBuffSize != nullptr ? *pstOutBuffSize : 0;
      const std::uint32_t result =
          GetCalibrationStatus(static_cast<std::uint32_t*>(pOut), capacity, pstrOut);
      if (pstOutBuffSize != nullptr) *pstOutBuffSize = result == LLD_OK ? 4 : 0;
      return result;
    }
    case LLD_CC_POLL_SENSOR: {
      if (pOut == nullptr || pstOutBuffSize == nullptr || *pstOutBuffSize < 4) return LLD_E_INVALID_PARAMETER;
      std::uint32_t state = 0;
      const std::uint32_t result = PollSensor(strIn, &state);
      // The state, 0 after any PollSensor failure, is always copied out; only the reported size
      // tells success (4) from failure (0).
      std::memcpy(pOut, &state, sizeof state);
      *pstOutBuffSize = result == LLD_OK ? 4 : 0;
      return result;
    }
    case LLD_CC_EXEC_CONTROL:
      return ExecControl(strIn, pIn, stSizeIn);
    case LLD_CC_RESET_SCANNER_COUNTER:
      return ResetScannerCounter(strIn, pIn, stSizeIn);
    case LLD_CC_WRITE_LCD_PROFILES:
      return WriteLCDProfiles(pIn, stSizeIn, strIn);
    case LLD_CC_GET_FIRMWARE_VERSION:
      return GetFirmwareVersion(pstrOut);
    case LLD_CC_GET_BACKGROUND_DATA:
      return GetBackgroundData(pOut, pstOutBuffSize, pstrOut);
    default:
      return LLD_E_NOT_IMPLEMENTED;
  }
}

}  // namespace pw::lld
