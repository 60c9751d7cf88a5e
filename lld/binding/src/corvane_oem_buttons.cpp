// The engine binding's button poll: initialisation, the record's decoding, its acknowledgement and the sequence hold.
#include <algorithm>

#include "lld/corvane_oem.h"
#include "lld/engine_device_name.h"
#include "lld/engine_error_map.h"
#include "lld/lld_errors.h"

namespace pw::lld {
namespace {

// The engine's number for a device that went away while it was read; a
// button poll reports it as a lost connection.
constexpr std::int32_t kDeviceGone = 2023;
constexpr std::int32_t kNotConnected = 2019;

}  // namespace

void CCorVaneOEM::SetButtonMode(std::uint32_t mode) {
  std::lock_guard lock(button_lock_);
  button_mode_ = mode;
  // A press held under the old mode is dropped, not reported under the new one.
  held_.pending = false;
}

bool CCorVaneOEM::PollButtons(std::int32_t* button, std::int32_t* long_press, std::int32_t* event, std::int32_t seq) {
  *button = -1;
  // Network devices signal their buttons through events of a component
  // outside this package, which no device of this model has.
  if (IsNetworkDevicePath(last_device_path_)) return true;
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  // Setting the buttons up asks the device for its inquiry under the I/O lock,
  // which a job of any device object of the process holds until it ends, and a
  // calibration pass until the pass ends: the ask would wait for it on the
  // caller's thread, fail, and leave its error where that job's reads find it.
  // The button report needs no such lock, so the set-up waits for the first
  // poll after the job or the pass.
  if (!buttons_ready_ && !job_open_ && !calibrating_ && !InitButtons()) return false;

  pw5150::ButtonStatus status{};
  if (exports_.ReadPushButton(&status) == 0) {
    UpdateLastError();
    if (last_engine_error_ == kDeviceGone) {
      last_engine_error_ = kNotConnected;
      last_error_ = MapEngineError(kNotConnected);
    }
    if (last_error_ == LLD_OK) last_error_ = LLD_E_UNEXPECTED;
    return false;
  }
  const std::uint8_t flags = status.Report[0];
  if ((flags & 0x80) != 0) {
    const int codes = std::min(flags & 0x3F, 5);
    *button = 0;
    for (int i = 1; i <= codes; ++i) {
      if (status.Report[i] != 0) {
        *button = status.Report[i];
        break;
      }
    }
    *long_press = (flags & 0x40) != 0 ? 1 : 0;
    exports_.ResetPushButton();
  }
  *event = status.Report[6];

  std::lock_guard lock(button_lock_);
  if (button_mode_ == 0) {
    held_.pending = false;
  } else if (held_.pending) {
    if (seq + 1 == held_.event) {
      *button = held_.button;
      *long_press = held_.long_press;
      *event = held_.event;
      held_.pending = false;
    }
  } else if (*button >= 0 && seq + 1 != *event) {
    // An event out of sequence waits for the poll that expects it.
    held_ = HeldButton{true, *button, *long_press, *event};
    *button = -1;
  }
  return true;
}

}  // namespace pw::lld
