// The process's one scan job.
#include "job/scan_job_state.h"

#include "job/job_control.h"

namespace pw::engine {

ScanJobState& Job() {
  static ScanJobState job;
  return job;
}

bool IsCancelRequested() {
  ScanJobState& job = Job();
  std::lock_guard lock(job.JobLock);
  return job.CancelRequested != 0;
}

void SetCancelRequested(bool requested) {
  ScanJobState& job = Job();
  std::lock_guard lock(job.JobLock);
  job.CancelRequested = requested ? 1 : 0;
}

void ClearApplicationScanParameter() { Job().APScanParameter = ScanParameter{}; }

void ResetScanJobState() {
  ScanJobState& job = Job();
  job.APScanParameter = ScanParameter{};
  job.IOScanParameter = ScanParameter{};
  job.BatchScanParameterCopy = BatchScanParameter{};
  job.APJobWorking = 0;
  job.ThreadScanning = 0;
  job.PageCount = 0;
  {
    std::lock_guard lock(job.JobLock);
    job.CancelRequested = 0;
    job.ReleasedPageCount = 0;
  }
  job.PageWarning = 0;
  job.RearPagePending = 0;
  job.LastADFStatus = 0;
  job.RearADFStatus = 0;
  job.ForwardPending = 0;
  job.ForwardAsMessage = 0;
  job.ForwardStatus = 0;
  job.ForwardError = 0;
  // The tables are identity again at load: the device must get them anew.
  job.GammaChanged = 1;
  job.GammaSent = 0;
  job.LastWindowParameter = ScanParameter{};
  job.LastWindowValid = 0;
  job.StripColor = 0;
  job.TuneLines.fill(0);
  job.TuneDirections.fill(0);
  job.reader = ReaderState{};
  // A new session starts without the filter and imprint of an earlier one.
  job.features = FeatureState{};
}

}  // namespace pw::engine
