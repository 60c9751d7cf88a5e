// CUsbIO::GetButtonStatus: polls the button interrupt pipe without the access lock.
#include <cstring>

#include "debug_log/debug_log.h"
#include "platform/win_error.h"
#include "transport/usb_io.h"

namespace pw::engine {

namespace {

constexpr std::uint32_t kPollWaitMs = 70;
// Opening the interrupt file is retried after this many reopenings of the device.
constexpr int kOpenAttempts = 3;

}  // namespace

bool CUsbIO::GetButtonStatus(std::uint8_t* report) {
  LogMessage(1, "=>CUsbIO::GetButtonStatus");
  bool result = true;
  std::memset(report, 0, kButtonReportSize);
  if (!interrupt_.pending()) {
    std::uint32_t error = interrupt_.Start(device_path());
    // The device may have moved: taking the lock reopens it.
    for (int attempt = 0; error != win::ERROR_SUCCESS; ++attempt) {
      if (attempt == kOpenAttempts) {
        set_error(kErrorButtonRead);
        result = false;
        break;
      }
      const bool locked = IoLockStart();
      IoLockEnd();
      if (!locked) {
        result = false;
        break;
      }
      error = interrupt_.Start(device_path());
    }
    if (result) LogMessage(1, "Read Interrupt size=%d", static_cast<int>(kButtonReportSize));
  }
  if (result) {
    stillimage::InterruptReport received{};
    std::uint32_t system_error = 0;
    const InterruptReader::Poll poll = interrupt_.Wait(kPollWaitMs, received, system_error);
    LogMessage(1, "Interrupt have returned size=%d",
               static_cast<int>(poll == InterruptReader::Poll::Report ? received.size() : 0));
    switch (poll) {
      case InterruptReader::Poll::Report:
        std::memcpy(report, received.data(), kButtonReportSize);
        break;
      case InterruptReader::Poll::Pending:
      case InterruptReader::Poll::Dropped:
        break;
      case InterruptReader::Poll::Failed:
        set_error(kErrorButtonRead);
        result = false;
        break;
    }
  }
  if (!result) interrupt_.Cancel();
  LogMessage(1, "<=CUsbIO::GetButtonStatus");
  return result;
}

}  // namespace pw::engine
