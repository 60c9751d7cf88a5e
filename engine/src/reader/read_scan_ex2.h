// The body of ReadScanEx2: fills the caller's buffers from the job's read pipes.
#pragma once

#include "pw5150/io_status2.h"

namespace pw::engine {

// 1: the buffer is full and the job goes on; 0: a failure (the status pair) or
// a message (the pending pair) for the caller to fetch.
int ReadScanEx2Body(pw5150::IOStatus2& status);

}  // namespace pw::engine
