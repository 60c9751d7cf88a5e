// The reader's packet steps: taking the next job packet, by page scan or by continuous scan.
#pragma once

#include "status/status_pair.h"

namespace pw::engine {

struct ScanJobState;

// A pipe that can no longer give its bytes back (its disk file failed) is
// reported the way the job start reports a full disk.
inline constexpr StatusPair kPairPipeFailed{186, 186};

// The next packet of a page-scan job, by the reader's page state; false when
// the step failed (the status pair says why).
bool GetImageToBufferPageScan(ScanJobState& job);
// The next packet of a continuous-scan job.
bool GetImageToBufferContinuousScan(ScanJobState& job);

}  // namespace pw::engine
