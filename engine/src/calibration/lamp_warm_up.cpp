// CheckLampWarmUp: switches the lamp on when it is off and reports the warm-up still to come.
#include "calibration/calibration.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {
constexpr std::uint8_t kLampOff = 0;
constexpr std::uint8_t kLampReady = 1;
constexpr std::uint8_t kLampOnCommand = 1;
constexpr StatusPair kPairWarmingUp{164, kErrorWarmingUp};
}  // namespace

bool CheckLampWarmUp(IoObject& io) {
  std::uint8_t lamp = 0;
  if (!io.Read(&lamp, 1, data_type::kLamp, 0)) {
    SetErrorStatus(io.error());
    return false;
  }
  if (lamp == kLampOff) {
    const std::uint8_t on = kLampOnCommand;
    if (!io.Send(&on, 1, data_type::kLamp, 0)) {
      // The lamp did not take the command, so no warm-up is under way: the
      // caller hears why, not "warming up".
      SetErrorStatus(io.error());
      return false;
    }
  }
  if (lamp != kLampReady) {
    // Left on the transport too, so that a caller's frame that records the
    // transport's error number reports the warm-up rather than a stale number.
    io.set_error(kErrorWarmingUp);
    SetStatusPair(kPairWarmingUp);
    return false;
  }
  return true;
}

}  // namespace pw::engine
