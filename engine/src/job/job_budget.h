// The job start's arithmetic: memory budget, page bytes, block sizes and pipe sizes, as a pure function of the job's facts.
#pragma once

#include <cstdint>

namespace pw::engine {

// Beyond this a page is not taken on (and a pipe never asks for more).
inline constexpr std::uint64_t kPageBytesLimit = 150'000'000'000ull;
inline constexpr std::uint64_t kUnknownLengthPageBytes = 0x400000;
inline constexpr std::uint64_t kDefaultHardLimit = 0x8000000;
inline constexpr std::uint64_t kMaximumHardLimit = 0x20000000;
inline constexpr std::uint32_t kThresholdMargin = 0x100000;

// What the budget is worked out from: the layout, the adjusted (IO) and the
// application's (AP) records, the model's geometry and the caller's batch copy.
struct JobBudgetInput {
  bool two_sided = false;
  bool interleaved = false;
  bool paired_sides = false;
  bool continuous = false;
  bool unknown_length = false;
  bool jpeg_mode = false;
  bool batch_scan = false;            // EnableBatchScan of the application's record
  bool duplex_method = false;         // adjusted ScanMethod 4 or 13
  bool whole_demux_reads = false;     // the model's capability flag 50
  bool narrow = sizeof(void*) == 4;   // the 32-bit build's pipe ceiling applies
  std::uint32_t duplex_format = 0;
  std::uint32_t io_scan_mode = 0;
  std::uint32_t io_line_bytes = 0;
  std::uint32_t ap_line_bytes = 0;
  std::uint32_t io_line_count = 0;
  std::uint32_t ap_line_count = 0;
  std::uint32_t io_yres = 0;
  std::uint32_t demux_block = 0;      // bytes; meaningful with interleaved
  std::uint32_t model_line_unit = 1;  // the model's line alignment
  std::uint32_t alignment_unit = 1;   // INQUIRY data byte 150
  std::uint32_t transfer_size = 0;    // the model's bytes per device read
  std::uint32_t reference_page_count = 0;  // of the BatchScanParameter copy
  std::uint32_t maximum_cache_size = 0;    // of the BatchScanParameter copy
};

struct JobBudget {
  // False when the facts make no job: a zero line, transfer size or
  // interleave block, or block arithmetic beyond 32 bits.
  bool valid = false;
  // The application's page estimate is beyond kPageBytesLimit for a job that
  // must hold whole pages ("bad allocation").
  bool page_too_large = false;

  std::uint32_t memory_usage_divider = 2;
  std::uint64_t hard_limit = kDefaultHardLimit;
  std::uint32_t cache_page = 4;
  std::uint32_t page_range = 2;
  std::uint64_t disable_threshold = 0;

  std::uint64_t page_bytes = 0;
  std::uint64_t ap_page_bytes = 0;

  std::uint32_t io_block_size = 0;
  std::uint32_t line_block = 0;
  std::uint32_t read_block = 0;

  std::int64_t small_pipe = 0;   // minimum of read, de-duplex and chain-output pipes
  std::int64_t large_pipe = 0;   // and their maximum
  std::int64_t minimum = 0;      // the IO pipes
  std::int64_t maximum = 0;
  std::int64_t candidate = 0;    // the separate rear IO pipe of case 4
};

JobBudget ComputeJobBudget(const JobBudgetInput& in);

}  // namespace pw::engine
