// What the life-cycle exports need of the scan job: ending an open job and releasing its resources.
//
// The scan job's code installs them once; until then there is no job to end
// and nothing of it to release.
#pragma once

namespace pw::engine {

struct JobLifeCycleHooks {
  // InitializeDriver: forget the stored job data and page counters.
  void (*reset_job_state)() = nullptr;
  // TerminateDriver: whether a job is open (its page count is not 0) ...
  bool (*job_active)() = nullptr;
  // ... and, when it is, EndScanJob.
  void (*end_scan_job)() = nullptr;
  // TerminateDriver: free the background raster and the scan work buffers.
  void (*release_job_resources)() = nullptr;
};

void InstallJobLifeCycleHooks(const JobLifeCycleHooks& hooks);
const JobLifeCycleHooks& JobHooks();

}  // namespace pw::engine
