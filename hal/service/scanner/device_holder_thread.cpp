// The base scanner's device thread: it holds a device handle of its own open, without buttons, until told to stop.
#include "kel_hal_scanner_base.h"
#include "platform/com/activation.h"
#include "platform/win_error.h"
#include "support/util/wait_with_messages.h"

namespace pw::hal {

namespace {
constexpr std::uint32_t kStopSliceMs = 500;
}  // namespace

DWORD CKELHALScannerBase::DeviceThreadProc() {
  running_ = false;
  if (holder_ != nullptr) holder_->SweepDeadClients();
  const bool com_started = com::SUCCEEDED(com::CoInitializeEx(nullptr, com::COINIT_MULTITHREADED));
  void* device = nullptr;
  std::size_t size = sizeof(device);
  com::Bstr result;
  connected_ = CallLld(nullptr, LLD_CC_OPEN_DEVICE, device_path_.c_str(), nullptr, nullptr, 0, &device, &size, result);
  running_ = true;
  started_event_.Set();
  while (support::WaitWithMessages(stop_event_, kStopSliceMs) == win::WAIT_TIMEOUT) {
    // Nothing to poll: the handle is only held.
  }
  if (!CallLld(device, LLD_CC_CLOSE_DEVICE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, result) &&
      (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("Failed to disconnect scanner");
  }
  connected_ = false;
  started_event_.Set();
  if (com_started) com::CoUninitialize();
  return 0;
}

}  // namespace pw::hal
