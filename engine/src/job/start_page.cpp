// StartPage: the reader's state for the page StartScan begins.
#include <cstdio>
#include <mutex>
#include <string>

#include "debug_log/debug_log.h"
#include "reader/reader.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

constexpr std::uint32_t kRawDumpLevel = 3;

std::string DumpName(const char* side, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "APRaw%s%03d.raw", side, number);
  return name;
}

}  // namespace

// Picks one of three branches: in continuous mode it does nothing; with a rear page pending it
// sets the reader up for the rear page from the last feeder status; otherwise it resets the reader
// for a front page using the read ends of both pipes. It always returns 1.
int StartPage() {
  ScanJobState& job = Job();
  if (job.ContinuousScan) {
    LogMessage(1, "Start Page Do nothing in continous mode");
  } else if (job.RearPagePending) {
    LogMessage(1, "StartPage rear page do nothing");
    SetReaderForRearPage(job, job.LastADFStatus);
  } else {
    LogMessage(1, " StartPage (1) Reset variable");
    ResetReaderForFrontPage(job, job.pipes.front.read, job.pipes.rear.read, job.LastADFStatus);
    job.ForwardPending = false;
    // The lock covers only the clearing of CancelRequested and is released when the else block
    // ends.
    std::lock_guard lock(job.JobLock);
    job.CancelRequested = false;
  }
  if (DebugLevel() >= kRawDumpLevel) {
    // A fresh file per page; the reader appends what it delivers.
    DeleteDumpFile(DumpName("Front", job.PageCount + 1));
    if (job.PairedSides) DeleteDumpFile(DumpName("Rear", job.PageCount + 1));
  }
  return 1;
}

}  // namespace pw::engine
