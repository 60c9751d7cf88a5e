// The scan-job and reader exports the scan client binds by name, as the engine's callers drive a sheet.
#pragma once

#include "pw5150/scan_job.h"
#include "pw5150/scan_read.h"

namespace pw::scan {

using pw5150::DoCancelFn;
using pw5150::EndScanJobFn;
using pw5150::GetADFStatusFn;
using pw5150::SetScanParameterFn;
using pw5150::StartScanFn;
using pw5150::StartScanJobFn;
using pw5150::StopScanFn;
// 1: the buffer is full and the job goes on; 0: a failure, or a message to fetch.
using pw5150::ReadScanEx2Fn;

}  // namespace pw::scan
