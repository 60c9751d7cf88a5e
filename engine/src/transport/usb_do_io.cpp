// CUsbIO: the command exchange with time-outs, sense handling and recovery after bus failures.
#include <thread>

#include "debug_log/debug_log.h"
#include "platform/system/clock.h"
#include "platform/win_error.h"
#include "transport/usb_exchange.h"
#include "transport/usb_io.h"

namespace pw::engine {

namespace {

constexpr std::uint8_t kStatusGood = 0;
constexpr std::uint8_t kStatusCheckCondition = 2;

// The vendor request that answers while the device is still on the bus.
constexpr stillimage::ControlSetup kStillThereRequest{0xC0, 0x0C, 142, 0};
constexpr std::uint32_t kDropOffWaitMs = 3000;
constexpr std::uint32_t kDropOffPollMs = 30;
// How long a scan under way waits for an interface that another program holds,
// when the pipes have no time-out of their own.
constexpr std::uint32_t kBusyRetryDefaultMs = 30000;

}  // namespace

std::uint32_t CUsbIO::BusyRetryLimitMs() const {
  return pipe_timeout_ms() != 0 ? pipe_timeout_ms() : kBusyRetryDefaultMs;
}

bool CUsbIO::DoIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                  std::uint32_t write_length) {
  LogMessage(1, "=>CUsbIO::DoIo code=0x%02X", block[0]);
  FilterBeforeIo(block, buffer, read_length, write_length);
  ExchangeGuard guard(*this);
  if (!guard.ok()) {
    LogMessage(1, "<=CUsbIO::DoIo ret=%d", 0);
    return false;
  }

  bool result = false;
  bool sense_ran = false;
  bool io_failure = false;
  bool busy = false;
  std::uint32_t system_error = 0;
  std::unique_ptr<stillimage::DeviceFile> file;
  std::uint8_t status = 0;
  const std::uint32_t started = platform::GetTickCount();
  for (;;) {
    system_error = stillimage::OpenDeviceFile(device_path(), file);
    if (system_error != win::ERROR_SUCCESS) break;
    // Without long time-outs the device layer's own default bounds every wait.
    file->SetTimeouts({pipe_timeout_ms(), pipe_timeout_ms()});
    const std::uint32_t chunk =
        (connection_speed() == 1 || connection_speed() == 12) ? kSlowSpeedReadChunk : 0;
    const ExchangeOutcome outcome = RunExchange(*file, block, buffer, read_length, write_length, chunk);
    io_failure = outcome.io_failure;
    system_error = outcome.system_error;
    status = outcome.status;
    // A program outside the stack holds the USB interface (the device layer
    // answers so after its own short claim retry, before anything was sent).
    // A scan under way waits for the interface within the command's time-out;
    // anything else reports at once that the scanner is in use.
    busy = system_error == win::ERROR_BUSY;
    if (busy && scan_running() && platform::GetTickCount() - started < BusyRetryLimitMs()) {
      LogMessage(1, "Interface held by another program, retry");
      file.reset();
      continue;
    }
    if (outcome.completed) {
      if (status == kStatusGood) {
        result = true;
      } else if (status == kStatusCheckCondition) {
        sense_ran = true;
        result = true;
      } else {
        LogMessage(1, "Status return %d, undefined value", status);
      }
    }
    break;
  }
  if (!result) {
    if (!sense_ran) {
      set_error(busy ? kErrorDeviceBusy : kErrorTransport);
      LogMessage(1, "System return error code=%d", static_cast<int>(system_error));
    }
    if (io_failure && !busy && long_timeouts() && file) WaitTestHandleFail(*file);
  }
  // The sense is fetched on a file of its own, so this one closes first.
  file.reset();
  if (sense_ran && block[0] != opcode::kRequestSense) result = RequestSense();
  FilterAfterIo(block, buffer, read_length, write_length, result);
  LogMessage(1, "<=CUsbIO::DoIo ret=%d", result ? 1 : 0);
  return result;
}

bool CUsbIO::DoSimpleIo(stillimage::DeviceFile& file, const std::uint8_t* block, std::uint8_t* buffer,
                        std::uint32_t read_length, std::uint32_t write_length, std::uint32_t* system_error) {
  LogMessage(1, "=>CUsbIO::DoSimpleIo code=0x%02X", block[0]);
  const ExchangeOutcome outcome = RunExchange(file, block, buffer, read_length, write_length, 0);
  bool result = outcome.completed && outcome.status == kStatusGood;
  if (outcome.completed && outcome.status != kStatusGood && outcome.status != kStatusCheckCondition) {
    LogMessage(1, "Status return %d, undefined value", outcome.status);
  }
  if (!result) LogMessage(1, "System return error code=%d", static_cast<int>(outcome.system_error));
  if (system_error != nullptr) *system_error = result ? 0 : outcome.system_error;
  LogMessage(1, "<=CUsbIO::DoSimpleIo ret=%d", result ? 1 : 0);
  return result;
}

void CUsbIO::WaitTestHandleFail(stillimage::DeviceFile& file) {
  LogMessage(1, "=>WaitTestHandleFail");
  const std::uint32_t start = platform::GetTickCount();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kDropOffPollMs));
    std::uint8_t answer = 0;
    std::size_t transferred = 0;
    if (file.Control(kStillThereRequest, std::span<std::uint8_t>(&answer, 1), transferred) != win::ERROR_SUCCESS) {
      LogMessage(1, "<=WaitTestHandleFail,time_out=%u", 0u);
      return;
    }
    if (platform::GetTickCount() - start >= kDropOffWaitMs) {
      LogMessage(1, "<=WaitTestHandleFail,time_out=%u", 1u);
      return;
    }
  }
}

}  // namespace pw::engine
