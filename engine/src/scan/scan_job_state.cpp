// The process's one scan job.
#include "scan/scan_job_state.h"

#include "scan/job_control.h"

namespace pw::engine {

ScanJobState& Job() {
  static ScanJobState job;
  return job;
}

bool IsCancelRequested() {
  ScanJobState& job = Job();
  std::lock_guard lock(job.JobLock);
  return job.CancelRequested;
}

void SetCancelRequested(bool requested) {
  ScanJobState& job = Job();
  std::lock_guard lock(job.JobLock);
  job.CancelRequested = requested;
}

void ClearApplicationScanParameter() { Job().APScanParameter = ScanParameter{}; }

void ResetScanJobState() {
  ScanJobState& job = Job();
  job.APScanParameter = ScanParameter{};
  job.IOScanParameter = ScanParameter{};
  job.BatchScanParameterCopy = BatchScanParameter{};
  job.APJobWorking = false;
  job.ThreadScanning = false;
  job.PageCount = 0;
  {
    std::lock_guard lock(job.JobLock);
    job.CancelRequested = false;
    job.ReleasedPageCount = 0;
  }
  job.PageWarning = false;
  job.RearPagePending = false;
  job.LastADFStatus = 0;
  job.RearADFStatus = 0;
  job.ForwardPending = false;
  job.ForwardAsMessage = false;
  job.ForwardStatus = 0;
  job.ForwardError = 0;
  // The tables are identity again at load: the device must get them anew.
  job.GammaChanged = true;
  job.GammaSent = false;
  job.LastWindowParameter = ScanParameter{};
  job.LastWindowValid = false;
  job.StripColor = 0;
  job.TuneLines.fill(0);
  job.TuneDirections.fill(0);
  job.reader = ReaderState{};
  // A new session starts without the filter and imprint of an earlier one.
  job.features = FeatureState{};
}

}  // namespace pw::engine
