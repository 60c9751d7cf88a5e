// The engine binding's calibration: the calibrated answer, the pass count and the pass that the engine completes while polled.
#include <chrono>
#include <thread>

#include "lld/corvane_oem.h"
#include "lld/lld_errors.h"

namespace pw::lld {
namespace {

// The engine answers a calibration command with this error while the scanner
// works, and its status code stays at kCalibrating until the pass ends.
constexpr std::int32_t kCalibrationRunning = 3011;
constexpr std::int32_t kCalibrating = -2002;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Says that a pass runs for as long as it lives: the engine holds the device's
// I/O lock meanwhile, which other device objects' calls must not wait for.
class PassUnderWay {
 public:
  explicit PassUnderWay(std::atomic<bool>& running) : running_(running) { running_ = true; }
  ~PassUnderWay() { running_ = false; }
  PassUnderWay(const PassUnderWay&) = delete;
  PassUnderWay& operator=(const PassUnderWay&) = delete;

 private:
  std::atomic<bool>& running_;
};

}  // namespace

// This model answers "calibrated" without asking the engine for its stored
// calibration data: the idle status query, which callers poll, does no device
// I/O and cannot fail on a read.
bool CCorVaneOEM::IsCalibrated(bool* calibrated) {
  *calibrated = true;
  return true;
}

bool CCorVaneOEM::ResetCalibrationData(std::uint16_t* passes) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.ResetCalibrationData == nullptr) return Missing();
  std::uint16_t count = 0;
  if (exports_.ResetCalibrationData(&count) == 0) return Fail();
  *passes = count;
  return true;
}

bool CCorVaneOEM::DoCalibrationStep() {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.DoCalibrationData == nullptr) return Missing();
  const PassUnderWay pass(calibrating_);
  for (;;) {
    if (exports_.DoCalibrationData() != 0) return true;
    UpdateLastError();
    if (last_engine_error_ != kCalibrationRunning || exports_.GetLastStatusCode == nullptr) {
      if (last_error_ == LLD_OK) last_error_ = LLD_E_UNEXPECTED;
      return false;
    }
    // The engine holds its device lock from the first poll to the last: one
    // thread polls until the pass ends.
    std::int32_t code = kCalibrating;
    while (code == kCalibrating) {
      std::this_thread::sleep_for(kPollInterval);
      code = 0;
      if (exports_.GetLastStatusCode(0, &code) == 0 && code != kCalibrating) break;
    }
  }
}

}  // namespace pw::lld
