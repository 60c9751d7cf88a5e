// Wires the process's scan job for one thread under test: parameters, layout, job buffer and real pipes.
#pragma once

#include <cstdint>

#include "scan/scan_job_state.h"

namespace pw::engine::testing {

// Bytes every test pipe may hold; large enough that a whole test job fits.
inline constexpr std::int64_t kTestPipeMinimum = 8 << 20;
inline constexpr std::int64_t kTestPipeMaximum = 64 << 20;

// A gray 8-bit feeder scan of `pixels` x `lines` at 100 dpi.
ScanParameter GrayParameter(std::uint8_t method, std::uint16_t pixels, std::uint32_t lines);

struct JobLayout {
  ScanParameter parameter{};
  int duplex_format = 0;
  std::uint32_t read_block = 0;
  std::uint32_t demux_block = 0;
  std::uint64_t page_bytes = 0;
};

// Fills Job() from the layout: flags from the parameters, IOBlockSize =
// ReadBlock, the job buffer, and pipes.front.io (plus pipes.rear.io for format 0).
void WireIoJob(const JobLayout& layout);

// No pipes, chains or wiring left from an earlier job of the test.
void ResetJobWiring();

// Makes a test pipe, owned by the job, and stores it in `field`.
Pipe& AddPipe(Pipe*& field);

}  // namespace pw::engine::testing
