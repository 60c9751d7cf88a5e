// The body of ReadScanEx2: fills the caller's buffers from the job's read pipes.
#pragma once

#include <cstdint>
#include <optional>

#include "pw5150/io_status2.h"

namespace pw::engine {

// 1: the buffer is full and the job goes on; 0: a failure (the status pair) or
// a message (the pending pair) for the caller to fetch. With `untouched_fill`,
// every byte of pBuffer that the call does not write otherwise (a padding tail
// shorter than a pixel group, or the whole buffer when no side goes there)
// holds that value afterwards, so that no byte is written twice.
int ReadScanEx2Body(pw5150::IOStatus2& status, std::optional<std::uint8_t> untouched_fill = std::nullopt);

}  // namespace pw::engine
