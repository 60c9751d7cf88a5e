// The scanner object's session, power and device events, and the start and stop of the own scanner's device thread.
#include <chrono>

#include "kel_hal_scanner_base.h"
#include "log_text.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

namespace {
// The power and device event codes that decide whether the device thread starts or stops.
constexpr DWORD kDeviceArrival = 0x8000;
constexpr DWORD kDeviceRemoval = 0x8004;
constexpr DWORD kSuspend = 0x4004;
constexpr DWORD kResumeSuspend = 0x4006;
constexpr DWORD kResumeAutomatic = 0x4012;
// After a resume, the LLD gets this code in place of the resume event itself.
constexpr std::uint32_t kLldEventResumed = 0x4112;
// The length of each wait for the started event. A timeout only logs and waits again, so the wait
// never gives up.
constexpr std::uint32_t kThreadWaitMs = 60000;
// Returned when the LLD refuses the forwarded event.
constexpr DWORD kLldFailed = 12;

platform::sync::NamedEvent UnnamedAutoEvent() {
  return platform::sync::NamedEvent::Create(std::u16string_view(),
                                            platform::sync::EventOptions{platform::sync::ResetMode::Auto, false});
}
}  // namespace

DWORD CKELHALScannerBase::SessionStateChanged(DWORD event_code) {
  support::CFuncTraceHolder trace(*this, "CKELHALScannerBase::SessionStateChanged");
  if (trace) trace->TraceMsg("dwEventType = 0x%X", static_cast<unsigned>(event_code));
  com::Bstr result;
  if (own_scanner_) {
    // Code 0 counts as a stop. Each action runs only when the thread's state differs, so a
    // repeated arrival or removal does nothing.
    const bool start = event_code == kDeviceArrival || event_code == kResumeSuspend || event_code == kResumeAutomatic;
    const bool stop = event_code == 0 || event_code == kSuspend || event_code == kDeviceRemoval;
    if (start && !device_thread_.joinable()) StartOwnDeviceThread();
    if (stop && device_thread_.joinable()) StopOwnDeviceThread();
    // The resume notice follows the thread start made by the same event, and is sent only if a
    // device is open by then; its result is ignored.
    if ((event_code == kResumeSuspend || event_code == kResumeAutomatic) && device_ != nullptr) {
      const std::uint32_t resumed = kLldEventResumed;
      CallLld(device_, LLD_CC_SESSION_STATE_CHANGED, nullptr, nullptr, &resumed, sizeof(resumed), nullptr, nullptr,
              result);
    }
    return 0;
  }
  // Other objects forward the raw event under the critical section, and only while both the LLD
  // and a device are present. When either is missing, the answer is 0, as on success.
  if (control_ == nullptr) return 0;
  std::lock_guard lock(critical_section_);
  if (device_ == nullptr) return 0;
  const std::uint32_t code = event_code;
  if (CallLld(device_, LLD_CC_SESSION_STATE_CHANGED, nullptr, nullptr, &code, sizeof(code), nullptr, nullptr, result)) {
    return 0;
  }
  if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    const std::string text = result.IsNull() ? std::string("NULL") : LogText(result.ToU16String());
    LogFmtError("ccSessionStateChanged Failed: \"%s\"", text.c_str());
  }
  return kLldFailed;
}

void CKELHALScannerBase::WaitForStarted() {
  while (platform::sync::WaitForSingleObject(started_event_, kThreadWaitMs) == win::WAIT_TIMEOUT) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("Device thread has not answered in %u ms; still waiting", static_cast<unsigned>(kThreadWaitMs));
    }
  }
}

void CKELHALScannerBase::StartOwnDeviceThread() {
  // The events are made once and reused until a stop drops them. Both are reset before the thread
  // starts, so a leftover signal cannot pass for this start.
  if (!stop_event_) stop_event_ = UnnamedAutoEvent();
  if (!started_event_) started_event_ = UnnamedAutoEvent();
  if (!stop_event_ || !started_event_) return;
  if (control_ == nullptr) return;
  ConnectScanner();
  stop_event_.Reset();
  started_event_.Reset();
  // This is set before the thread exists, so a false value after the started wait can only have
  // come from the thread.
  running_ = true;
  try {
    device_thread_ = std::thread([this] { DeviceThreadProc(); });
  } catch (const std::system_error&) {
    // If the thread cannot be created, the connection made above is undone and the LLD given up,
    // just as when the thread ends early.
    DisconnectScanner();
    control_ = nullptr;
    read_ = nullptr;
    lld_.Close();
    return;
  }
  WaitForStarted();
  if (running_) return;
  // The thread ended before it ran: once it has gone, the scanner gives up its LLD.
  device_thread_.join();
  DisconnectScanner();
  control_ = nullptr;
  read_ = nullptr;
  lld_.Close();
}

void CKELHALScannerBase::StopOwnDeviceThread() {
  stop_event_.Set();
  // The thread sets the started event once more as it ends; it is never killed.
  WaitForStarted();
  device_thread_.join();
  // The events are dropped only after the join, so the next start makes new ones.
  stop_event_ = platform::sync::NamedEvent();
  started_event_ = platform::sync::NamedEvent();
  DisconnectScanner();
}

bool CKELHALScannerBase::StartDeviceThread() {
  // The answer is whether a thread runs now, including one that was already running.
  if (!device_thread_.joinable()) StartOwnDeviceThread();
  return device_thread_.joinable();
}

void CKELHALScannerBase::StopDeviceThread() {
  if (device_thread_.joinable()) StopOwnDeviceThread();
}

}  // namespace pw::hal
