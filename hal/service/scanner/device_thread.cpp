// The own scanner's device thread: button polling and the button-scan application's signals.
#include <chrono>
#include <string>
#include <thread>

#include "button_signals.h"
#include "buttons_document.h"
#include "kel_hal_scanner.h"
#include "platform/com/activation.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"

namespace pw::hal {

namespace {
// Normal wait between polls. After a signalled press the next wait is kAfterSignalMs, and each
// pass resets it to this.
constexpr std::uint32_t kPollPeriodMs = 1000;
constexpr std::uint32_t kAfterSignalMs = 2000;
constexpr auto kIdleSleep = std::chrono::milliseconds(100);
// The lock input is two words: this timeout in ms, then kLockWithoutConfiguration.
constexpr std::uint32_t kPollLockMs = 250;
constexpr std::uint32_t kLockWithoutConfiguration = 1;
// Bits of the ReadDisableButtons mask. The low two drop a button's presses outright; the high two
// drop them only on a long press.
constexpr DWORD kSuppressButton2 = 0x1;
constexpr DWORD kSuppressButton3 = 0x2;
constexpr DWORD kSuppressLong2 = 0x10000;
constexpr DWORD kSuppressLong3 = 0x20000;
}  // namespace

// Without a holder the friendly name is empty.
bool CKELHALScanner::SignalPress(bool button2, bool long_press, std::int32_t function) {
  const std::u16string friendly_name = holder_ != nullptr ? holder_->FriendlyName() : std::u16string();
  return SignalButtonPress(friendly_name, button2 ? PressedChannel::Simplex : PressedChannel::Duplex, long_press,
                           function);
}

DWORD CKELHALScanner::DeviceThreadProc() {
  running_ = false;
  com::CoInitialize(nullptr);
  if (holder_ != nullptr) holder_->SweepDeadClients();
  running_ = true;
  started_event_.Set();
  const DWORD mask = ReadDisableButtons(u"PW5150");
  // Set while polling is off, so the first poll after polling resumes signals nothing. It is
  // cleared after that poll, or while disconnected.
  bool skip = false;
  std::uint32_t wait = kPollPeriodMs;
  while (platform::sync::WaitForSingleObject(stop_event_, wait) == win::WAIT_TIMEOUT) {
    wait = kPollPeriodMs;
    // With no device or polling off, the thread sleeps 100 ms on top of the wait and skips the
    // poll.
    if (device_ == nullptr || !button_polling_) {
      std::this_thread::sleep_for(kIdleSleep);
      if (!button_polling_) skip = true;
      continue;
    }
    if (!connected_) {
      skip = false;
      continue;
    }
    com::Bstr result;
    const std::uint32_t lock_in[2] = {kPollLockMs, kLockWithoutConfiguration};
    // A refused lock skips this poll and asks the holder to sweep dead clients before the next
    // try.
    if (!CallLld(device_, LLD_CC_LOCK_SCANNER, nullptr, nullptr, lock_in, sizeof(lock_in), nullptr, nullptr, result)) {
      if (holder_ != nullptr) holder_->SweepDeadClients();
      continue;
    }
    std::int32_t function = 1;
    bool button2 = false;
    bool button3 = false;
    bool long_press = false;
    // Freed after every poll, whatever its result. SysFreeString accepts null.
    com::BSTR document = nullptr;
    if (CallLld(device_, LLD_CC_POLL_BUTTONS, nullptr, &document, nullptr, 0, nullptr, nullptr, result) &&
        document != nullptr) {
      ParseButtonsDocument(std::u16string(document, com::SysStringLen(document)), button2, button3, long_press,
                           function);
    }
    com::SysFreeString(document);
    // The unlock result is ignored. The scanner is unlocked before the mask is applied and any
    // press is signalled.
    CallLld(device_, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, result);
    if (mask & kSuppressButton2) button2 = false;
    if (mask & kSuppressButton3) button3 = false;
    if (long_press && (mask & kSuppressLong2)) button2 = false;
    if (long_press && (mask & kSuppressLong3)) button3 = false;
    // Only button2 reaches SignalPress. Example: a long press of both buttons with mask 0x10000
    // clears button2, and the press is still signalled with button2 false.
    if ((button2 || button3) && !skip && SignalPress(button2, long_press, function)) wait = kAfterSignalMs;
    skip = false;
  }
  // Set again on exit, so a waiter on the started event also sees the thread end.
  started_event_.Set();
  com::CoUninitialize();
  return 0;
}

}  // namespace pw::hal
