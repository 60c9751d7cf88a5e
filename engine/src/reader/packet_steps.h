// The reader's packet steps: taking the next job packet, by page scan or by continuous scan.
#pragma once

#include "status/status_pair.h"

namespace pw::engine {

struct ScanJobState;

// The next packet of a page-scan job, by the reader's page state; false when
// the step failed (the status pair says why).
bool GetImageToBufferPageScan(ScanJobState& job);
// The next packet of a continuous-scan job.
bool GetImageToBufferContinuousScan(ScanJobState& job);

}  // namespace pw::engine
