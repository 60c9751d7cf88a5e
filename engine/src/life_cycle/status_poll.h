// The two device steps that only a caller's GetLastStatusCode polls advance: lamp warm-up and calibration.
#pragma once

#include <cstdint>

namespace pw::engine {

// What one poll found.
enum class PollOutcome {
  Done,     // the step completed; the status pair is cleared
  Running,  // still warming up / still calibrating
  Other,    // the lamp reported neither ready nor warming up
  Failed,   // a device exchange failed; the pair and `*error` hold why
};

// Reads the lamp status (READ(10) data type 0xA0) under the device access lock.
PollOutcome PollWarmUp(std::uint32_t* error);

// Starts the device calibration step on the first poll (SEND(10) data type 0x60)
// and reads its status (READ(10) data type 0x6D). The access lock is held from
// the first poll until a poll reads status 0 or fails.
PollOutcome PollCalibrationStep(std::uint32_t* error);

}  // namespace pw::engine
