// The driver's one process-wide record.
#include "state/driver_state.h"

namespace pw::isis {
namespace {

std::unique_ptr<DriverState>& Holder() {
  static std::unique_ptr<DriverState> state = std::make_unique<DriverState>();
  return state;
}

}  // namespace

DriverState& State() { return *Holder(); }

void ResetState() { Holder() = std::make_unique<DriverState>(); }

}  // namespace pw::isis
