// One command exchange on an open still-image device file: block, data phase, status byte.
#pragma once

#include <cstdint>

#include "platform/stillimage/device_file.h"

namespace pw::engine {

struct ExchangeOutcome {
  bool completed = false;       // every phase ran with the lengths asked for
  bool io_failure = false;      // the device file refused a write or a read (not a short count)
  std::uint8_t status = 0;      // the status byte when completed
  std::uint32_t system_error = 0;  // the device layer's last error
};

// read_chunk: most bytes asked for by one read of the data phase (0: the whole remainder).
// A data phase that makes no progress for a few reads in a row ends as a short read.
ExchangeOutcome RunExchange(stillimage::DeviceFile& file, const std::uint8_t* block, std::uint8_t* buffer,
                            std::uint32_t read_length, std::uint32_t write_length, std::uint32_t read_chunk);

}  // namespace pw::engine
