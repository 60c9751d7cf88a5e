// The warm-up and calibration polls behind GetLastStatusCode.
#include "life_cycle/status_poll.h"

#include <array>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "device_session/export_frame.h"
#include "devices/engine_devices.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// The lamp byte read with data type kLamp; any value other than these two gives
// PollOutcome::Other.
constexpr std::uint8_t kLampReady = 1;
constexpr std::uint8_t kLampWarmingUp = 2;

// With a transport, the access lock is ended, calibration_holds_lock is cleared and the
// transport's error is recorded. Without one, the not-connected pair is recorded. Either way,
// `*error` receives the number.
PollOutcome Failure(IoObject* io, std::uint32_t* error) {
  const std::uint32_t number = io ? io->error() : kPairNotConnected.error;
  if (io) {
    io->IoLockEnd();
    Engine().calibration_holds_lock = false;
    SetErrorStatus(number);
  } else {
    SetStatusPair(kPairNotConnected);
  }
  *error = number;
  return PollOutcome::Failed;
}

}  // namespace

// The one-byte read runs inside an export frame. On failure, the frame's last error is the answer;
// only a ready lamp clears the last status.
PollOutcome PollWarmUp(std::uint32_t* error) {
  std::uint8_t lamp = 0;
  ExportFrame frame("Internal_GetLightStatus");
  RunDeviceExport(frame, [&](ExportFrame& f) { return f.io().Read(&lamp, 1, data_type::kLamp, 0); });
  if (frame.failed()) {
    *error = LastError();
    return PollOutcome::Failed;
  }
  if (lamp == kLampReady) {
    ClearLastStatus();
    return PollOutcome::Done;
  }
  return lamp == kLampWarmingUp ? PollOutcome::Running : PollOutcome::Other;
}

// The start command goes out only while calibration_started is false. The lock is taken once and
// carried across polls by calibration_holds_lock, so later polls only read the step status.
PollOutcome PollCalibrationStep(std::uint32_t* error) {
  IoObject* io = CurrentTransport();
  if (!io) return Failure(nullptr, error);
  EngineState& e = Engine();
  if (!e.calibration_started) {
    if (!e.calibration_holds_lock) {
      if (!io->IoLockStart()) return Failure(io, error);
      e.calibration_holds_lock = true;
    }
    const std::array<std::uint8_t, 4> start{};
    if (!io->Send(start.data(), start.size(), data_type::kCalibration, 0)) return Failure(io, error);
  }
  std::array<std::uint8_t, 4> status{};
  if (!io->Read(status.data(), status.size(), data_type::kCalibrationStepStatus, 0)) return Failure(io, error);
  // While the device calibrates, nobody else may talk to it: the lock stays held.
  if (status[0] == 0) {
    io->IoLockEnd();
    e.calibration_holds_lock = false;
  }
  // This is set only after a successful status read, so a failed first read makes the next poll
  // send the start command again.
  e.calibration_started = true;
  if (status[0] != 0) return PollOutcome::Running;
  ClearLastStatus();
  e.calibration_done = true;
  return PollOutcome::Done;
}

}  // namespace pw::engine
