// The job and page exports: StartScanJob, StartScan, StopScan, DoCancel, EndScanJob.
#include <mutex>
#include <type_traits>

#include "debug_log/debug_log.h"
#include "device_session/export_frame.h"
#include "platform/export.h"
#include "pw5150/scan_job.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "tagged_data/skew_queue.h"

using namespace pw::engine;

// Callers bind the exports through these types: they must stay the same.
static_assert(std::is_same_v<decltype(&SetScanParameter), pw5150::SetScanParameterFn>);
static_assert(std::is_same_v<decltype(&SetGammaTable), pw5150::SetGammaTableFn>);
static_assert(std::is_same_v<decltype(&SetGamma16BitTable), pw5150::SetGamma16BitTableFn>);
static_assert(std::is_same_v<decltype(&TuneScanLength), pw5150::TuneScanLengthFn>);
static_assert(std::is_same_v<decltype(&SwitchStrip), pw5150::SwitchStripFn>);
static_assert(std::is_same_v<decltype(&SetSpeedMode), pw5150::SetSpeedModeFn>);
static_assert(std::is_same_v<decltype(&SetBatchScanParameter), pw5150::SetBatchScanParameterFn>);
static_assert(std::is_same_v<decltype(&GetADFStatus), pw5150::GetADFStatusFn>);
static_assert(std::is_same_v<decltype(&GetImprinterStatus), pw5150::GetImprinterStatusFn>);
static_assert(std::is_same_v<decltype(&StartScanJob), pw5150::StartScanJobFn>);
static_assert(std::is_same_v<decltype(&StartScan), pw5150::StartScanFn>);
static_assert(std::is_same_v<decltype(&StopScan), pw5150::StopScanFn>);
static_assert(std::is_same_v<decltype(&DoCancel), pw5150::DoCancelFn>);
static_assert(std::is_same_v<decltype(&EndScanJob), pw5150::EndScanJobFn>);

namespace {
// Installed before main wherever the job exports are linked in, as the life cycle's
// own hooks are.
[[maybe_unused]] const bool g_hooks_installed = (InstallScanJobHooks(), true);
}  // namespace

// Clears the previous job's window, gamma and kept-skew state; it never touches the device and
// always returns 1.
PW_EXPORT int PW_STDCALL StartScanJob() {
  LogMessage(1, "=>StartScanJob");
  ScanJobState& job = Job();
  job.LastWindowValid = false;
  job.GammaSent = false;
  job.LastWindowParameter = ScanParameter{};
  tagged_data::KeptSkewQueue().Reset();
  LogMessage(1, "<=StartScanJob out = %i", 1);
  return 1;
}

PW_EXPORT int PW_STDCALL StartScan() {
  ScanJobState& job = Job();
  LogMessage(1, "=> StartScan");
  LogMessage(1, "Thread Scanning=%d APjobWorking=%d", job.ThreadScanning, job.APJobWorking);
  int result = 1;
  // Only the first page starts the job; once APJobWorking is set, StartJob is skipped. A failed
  // start ends the job and zeroes the page count.
  if (!job.APJobWorking && !StartJob()) {
    EndJob();
    job.PageCount = 0;
    result = 0;
  } else {
    StartPage();
    // Counts pages started; DoCancel and the life cycle's active-job check test it against 0.
    ++job.PageCount;
    LogMessage(1, " Start scan pge %d", job.PageCount);
  }
  LogMessage(1, "<= StartScan ret=%d", result);
  return result;
}

PW_EXPORT int PW_STDCALL StopScan() {
  ScanJobState& job = Job();
  LogMessage(1, "=> StopScan");
  // Cleared before EndPage, so only this page's warning can turn the result to 0.
  job.PageWarning = false;
  int result = 1;
  if (!job.APJobWorking) {
    LogMessage(1, " not in scanning state do nothing");
  } else {
    LogMessage(1, "  %d page end", job.PageCount);
    result = EndPage();
    if (!job.APJobWorking) {
      LogMessage(1, "Do End Job ");
      const int ended = EndJob();
      // EndJob's result replaces a successful page result but never a failed one.
      if (result == 1) result = ended;
    }
    if (job.PageWarning) result = 0;
  }
  LogMessage(1, "<= StopScan ret=%d", result);
  return result;
}

PW_EXPORT int PW_STDCALL DoCancel() {
  LogMessage(1, "=> DoCancel");
  ScanJobState& job = Job();
  {
    std::lock_guard lock(job.JobLock);
    // A cancel before any page has started is ignored.
    if (job.PageCount != 0) job.CancelRequested = true;
  }
  LogMessage(1, "<= DoCancel ");
  return 1;
}

PW_EXPORT int PW_STDCALL EndScanJob() {
  LogMessage(1, "=>EndScanJob");
  int result = 1;
  if (Job().APJobWorking) {
    LogMessage(1, "EndScanJob have job stop");
    // A recorded error stays what the caller sees; the cancel would replace it.
    if (LastError() == 0) DoCancel();
    // With APJobWorking set, StopScan drains the open page and ends the job.
    result = StopScan();
  }
  LogMessage(1, "<=EndScanJob out = %i", result);
  return result;
}
