// CKELCorVaneOEMLLD: the calibration worker and the KELMaintenanceStatus documents.
#include <string>

#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "lld/xml_text.h"
#include "platform/win_error.h"
#include "support/log/func_trace_holder.h"
#include "support/util/wait_with_messages.h"

namespace pw::lld {
namespace {

// The wait result that means the awaited event was signalled.
constexpr std::uint32_t kWaitObject0 = 0;

struct StateText {
  const char16_t* status;
  const char16_t* text;
};

// Status and display texts for codes 0 to 7. Code 3 has no named constant but still has texts; any
// other code reads Undefined.
StateText TextOf(std::uint32_t state) {
  switch (state) {
    case 0: return {u"Not Calibrated", u"Not Calibrated"};
    case 1: return {u"Calibrated", u"Calibrated"};
    case 2: return {u"Calibration Started", u"Initializing calibration ..."};
    case 3: return {u"Waiting For Calibration Target", u"Waiting for calibration target ..."};
    case 4: return {u"Calibration In Progress", u"Waiting for scanner calibration to complete ..."};
    case 5: return {u"Calibration Complete", u"Calibration completed successfully"};
    case 6:
      return {u"Calibration Complete With Error",
              u"An error occurred during the calibration.\nPlease run the calibration again."};
    case 7: return {u"Calibration Canceled", u"Calibration Canceled"};
    default: return {u"Undefined", u"Undefined Calibration Status"};
  }
}

std::u16string Number(std::uint32_t value) { return Widen(std::to_string(value)); }

}  // namespace

// Runs on the calibration thread. It signals m_hCalibrationEvent first, so StartCalibration can
// see that it began. After step i of n the progress is (i+1)*100/n, so three passes give 33, 66
// and 100. An unloaded engine (recorded as 0x8000), a failed reset or a failed step all store the
// engine's last error and state 6. The done flag and the ended event are set last, so a reader
// that sees them also sees the final state.
void CKELCorVaneOEMLLD::CalibrationWorker() {
  m_hCalibrationEvent.Set();
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  bool ok = false;
  std::uint16_t passes = 0;
  if (!engine.IsLoaded()) {
    engine.SetLastError(LLD_E_CANNOT_CONNECT);
  } else if (!engine.ResetCalibrationData(&passes)) {
    LogError("DoCalibration failed because ResetCalibrationData failed");
  } else {
    m_ulCalibrationState = kCalibrationInProgress;
    ok = true;
    // With zero passes the loop does not run and ok stays true, so the calibration reports
    // complete.
    for (std::uint32_t i = 0; i < passes && ok; ++i) {
      ok = engine.DoCalibrationStep();
      if (!ok) LogError("DoCalibration failed");
      else m_ulCalibrationProgress = (i * 100 + 100) / passes;
    }
  }
  if (ok) {
    m_ulCalibrationProgress = 100;
    m_ulCalibrationState = kCalibrationComplete;
  } else {
    m_ulCalibrationError = engine.LastError();
    m_ulCalibrationState = kCalibrationCompleteWithError;
  }
  m_bCalibrationDone = true;
  m_hCalibrationEnded.Set();
}

void CKELCorVaneOEMLLD::CollectCalibrationThread() {
  if (!m_calibrationThread.joinable()) return;
  // The worker may be inside the engine: it is waited for, never abandoned.
  // The wait runs the calling thread's posted work, so that a service thread
  // that unlocks or closes mid-calibration goes on serving its other clients.
  // Past thirty thread waits the wait goes on and says so in the log.
  if (support::WaitWithMessages(m_hCalibrationEnded, 30 * m_ulThreadWait) != kWaitObject0) {
    LogError("The calibration thread has not ended after %u ms; waiting on", 30u * m_ulThreadWait);
    support::WaitWithMessages(m_hCalibrationEnded, win::INFINITE);
  }
  // The worker sets the ended event as its last step, so the join only waits for the thread to
  // exit.
  m_calibrationThread.join();
}

std::uint32_t CKELCorVaneOEMLLD::StartCalibration(com::BSTR* pstrOut) {
  support::CFuncTraceHolder trace(*this, "StartCalibration");
  // Only a locked device with no unjoined worker may start. A finished worker that no status query
  // has collected yet also blocks a new start.
  if (m_ulStatus != kStateLocked || m_calibrationThread.joinable()) {
    LogError("StartCalibration failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  // These are reset before the thread exists, so a status query never shows the previous run's
  // progress or error.
  m_ulCalibrationState = kCalibrationStarted;
  m_ulCalibrationError = 0;
  m_ulCalibrationProgress = 0;
  m_bCalibrationDone = false;
  // Both events are reset before the thread starts, so a signal left from the last run cannot pass
  // for this run's signal.
  m_hCalibrationEnded.Reset();
  m_hCalibrationEvent.Reset();
  try {
    m_calibrationThread = std::thread([this] { CalibrationWorker(); });
  } catch (const std::system_error&) {
    LogError("StartCalibration failed because could not create the calibration thread");
    return LLD_E_OUT_OF_MEMORY;
  }
  // A worker that has not signalled in time still runs: the device stays in
  // the calibrating state until it ends, and the start answers 0x8009.
  const bool started = support::WaitWithMessages(m_hCalibrationEvent, m_ulThreadWait) == kWaitObject0;
  // The state is set even when the start answers 0x8009, so a later status query still joins the
  // worker.
  m_ulStatus = kStateCalibrating;
  // A worker that already finished counts as started even when the wait for its signal failed.
  if (!started && !m_bCalibrationDone) return LLD_E_OUT_OF_MEMORY;
  const std::u16string document =
      u"<KELMaintenanceStatus Code=\"2\"><CancelAbility>Off</CancelAbility>\n<ScannerName>" +
      XmlSafeText(m_pSettings->m_strProductName) +
      u"</ScannerName>\n<OperationText>Scanner Calibration</OperationText>\n<MaintenanceText>The scanner needs to be "
      u"calibrated.\nThe calibration process has started automatically.\nCalibration is finished when the status "
      u"light is blue.</MaintenanceText>\n<StatusText>Waiting for scanner initialization to complete "
      u"...</StatusText>\n</KELMaintenanceStatus>";
  if (pstrOut != nullptr) *pstrOut = com::Bstr(std::u16string_view(document)).Detach();
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::GetCalibrationStatus(std::uint32_t* pOut, std::size_t capacity, com::BSTR* pstrOut) {
  support::CFuncTraceHolder trace(*this, "GetCalibrationStatus");
  if (pOut == nullptr) {
    LogError("IsCalibrated failed because pULOut is NULL ");
    return LLD_E_INVALID_PARAMETER;
  }
  *pOut = 0;
  // The state is checked before the buffer arguments, so a wrong state answers 0x8007 even when
  // the capacity is too small.
  if (m_ulStatus != kStateLocked && m_ulStatus != kStateCalibrating) {
    LogError("GetCalibrationStatus failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  if (capacity < 4) {
    LogError("GetCalibrationStatus failed because stOutBuffSize = %d", static_cast<int>(capacity));
    return LLD_E_INVALID_PARAMETER;
  }
  if (pstrOut == nullptr) {
    LogError("GetCalibrationStatus failed because pstrOut is NULL ");
    return LLD_E_INVALID_PARAMETER;
  }
  *pstrOut = nullptr;
  // While calibrating, the worker's values are reported as they stand. Once it is done, the thread
  // is joined and the device returns to locked, and this call still reports the final state, 5 or
  // 6.
  if (m_ulStatus == kStateCalibrating) {
    if (m_bCalibrationDone) {
      CollectCalibrationThread();
      m_ulStatus = kStateLocked;
    }
  } else {
    // In the locked state any finished worker is joined first and the state is read fresh. Without
    // bit 30 of ScannerCapability2 the device counts as calibrated with no engine call. Progress
    // and error are cleared, so a run's error code appears only in the query that ends the
    // calibrating state.
    CollectCalibrationThread();
    if ((m_pSettings->GetAbility().ScannerCapability2 & 0x40000000u) == 0) {
      m_ulCalibrationState = kCalibrationCalibrated;
    } else {
      CCorVaneOEM& engine = g_CorVaneOEMScanner();
      bool calibrated = false;
      if (!engine.IsCalibrated(&calibrated)) {
        LogError("GetCalibrationStatus failed because g_CorVaneOEMScanner.IsCalibrated failed with %d",
                 static_cast<int>(engine.LastError()));
        // On failure *pOut stays 0 and *pstrOut stays null.
        return engine.LastError();
      }
      m_ulCalibrationState = calibrated ? kCalibrationCalibrated : kCalibrationNotCalibrated;
    }
    m_ulCalibrationProgress = 0;
    m_ulCalibrationError = 0;
  }
  const std::uint32_t state = m_ulCalibrationState;
  const StateText text = TextOf(state);
  std::u16string document = u"<KELMaintenanceStatus Code=\"" + Number(state) + u"\">\n<Status>" + text.status +
                            u"</Status>\n";
  if (state == kCalibrationCompleteWithError) {
    document += u"<ErrorCode>" + Number(m_ulCalibrationError) + u"</ErrorCode>\n<ErrorDescription>" +
                XmlSafeText(GetLastErrorString(m_ulCalibrationError)) + u"</ErrorDescription>\n";
  }
  if (state == kCalibrationInProgress) {
    // The worker keeps the progress within 0 to 100, so the mask to the low byte does not change
    // it.
    document += u"<Progress>" + Number(m_ulCalibrationProgress & 0xFF) + u"</Progress>\n";
  }
  document += u"<StatusText>" + std::u16string(text.text) + u"</StatusText>\n</KELMaintenanceStatus>";
  *pstrOut = com::Bstr(std::u16string_view(document)).Detach();
  *pOut = state;
  return LLD_OK;
}

}  // namespace pw::lld
