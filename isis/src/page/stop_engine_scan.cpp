// The engine page's clean-up.
#include "page/stop_engine_scan.h"

#include "engine/engine_calls.h"
#include "image/scaling.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "state/status_codes.h"

namespace pw::isis {

std::int32_t StopEngineScan() {
  DriverState& state = State();
  TraceNumber(1, "  ", 1, "TrackCancelled", static_cast<std::int32_t>(state.CancelRequested));
  // Scale buffers go first, so they are released even when a stop then fails.
  ReleaseScaleBuffers(state.Page);
  std::int32_t result = eng::StopScan();
  if (state.CancelRequested != 0 && state.Engine.StopScanPending != 0) result = eng::StopScan();
  // Only the last StopScan's result counts; non-zero is the engine's success.
  return result != 0 ? kPageOk : kPageReadFailed;
}

}  // namespace pw::isis
