// The process's one scan job.
#include "job/scan_job_state.h"

namespace pw::engine {

ScanJobState& Job() {
  static ScanJobState job;
  return job;
}

}  // namespace pw::engine
