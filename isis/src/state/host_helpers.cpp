// The host helpers on the driver state.
#include "state/host_helpers.h"

#include "state/driver_state.h"

namespace pw::isis {

std::int32_t PollCancel() {
  const CancelPollFn poll = State().CancelPoll;
  return poll != nullptr ? poll() : 0;
}

std::int32_t ProgressHook(std::uint32_t, ScanSettings&, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }

}  // namespace pw::isis
