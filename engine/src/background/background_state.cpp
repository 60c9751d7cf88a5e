// The background raster's process-wide state and its reset.
#include "background/background_state.h"

#include "scan/scan_job_state.h"

namespace pw::engine {

BackgroundState& Background() {
  static BackgroundState state;
  return state;
}

void ResetBackground(ScanJobState& job) {
  BackgroundState& bg = Background();
  bg.buffer = {};
  bg.per_side_size = 0;
  bg.key = BackgroundKey{};
  bg.has_rear = false;
  job.GammaChanged = true;
}

}  // namespace pw::engine
