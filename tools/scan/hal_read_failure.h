// What a failed Read of the HAL interface means for the batch: a lamp to wait for, an empty feeder, the driver's reason, or a service that went away.
#pragma once

#include <string>

#include "page_position.h"
#include "platform/com/hresult.h"
#include "scan_session.h"

namespace pw::scan {

enum class HalReadVerdict { WaitForLamp, Stop };

// `hr` is the Read's answer and `meta` the last Result of the record the call
// wrote (empty when it wrote none); `nothing_read` says no image came before.
// On Stop, `result` holds the failure as the user reads it.
HalReadVerdict JudgeFailedRead(com::HRESULT hr, const std::string& meta, const PagePosition& position,
                               bool nothing_read, BatchResult& result);

}  // namespace pw::scan
