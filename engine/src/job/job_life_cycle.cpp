// What the engine's life cycle asks of the scan job: reset at load, a job still open at unload, and the job's memory.
#include "background/background_raster.h"
#include "pw5150/scan_job.h"
#include "scan/job_control.h"
#include "scan/job_hooks.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

void ResetJob() { ResetScanJobState(); }

bool JobActive() { return Job().PageCount != 0; }

void EndOpenJob() { EndScanJob(); }

void ReleaseJobResources() {
  ScanJobState& job = Job();
  // Only what no thread uses: a job still running keeps its buffer until EndJob.
  if (!job.IOThreadHandle.IsValid() && !job.DeMuxThreadHandle.IsValid() && !job.ChainThreadHandle.IsValid()) {
    job.JobBuffer.reset();
    job.FrontIOBuffer = job.RearIOBuffer = job.ImageBuffer = nullptr;
  }
  ResetBackground(job);
}

}  // namespace

void InstallScanJobHooks() {
  InstallJobLifeCycleHooks({.reset_job_state = ResetJob,
                            .job_active = JobActive,
                            .end_scan_job = EndOpenJob,
                            .release_job_resources = ReleaseJobResources});
}

}  // namespace pw::engine
