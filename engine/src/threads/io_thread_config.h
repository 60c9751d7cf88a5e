// IoThreadConfig: what the I/O thread fixes at its start from the adjusted scan parameters and the model.
#pragma once

#include <cstdint>

#include "model/scan_parameter.h"

namespace pw::engine {

class CScanner;

// Which buffers one image read fills.
enum class ReadMode : std::uint8_t {
  kFrontOnly,     // one stream into the front buffer (interleaved duplex too)
  kRearOnly,      // the rear side, into the front buffer
  kFrontAndRear,  // both sides, into the front and rear buffers
};

struct IoThreadConfig {
  std::uint32_t line_bytes = 0;  // PixelNum x BitPerPixel / 8; 0 leaves page ends uncut
  bool adf = false;
  bool duplex = false;
  int duplex_format = 0;
  ReadMode read_mode = ReadMode::kFrontOnly;
  bool pages_per_side = false;       // the device counts each side as a page
  bool two_passes = false;           // the device delivers the sides as two passes of one sheet
  bool release_each_pass = false;    // the paper leaves after each pass (else it stays for the second)
  bool double_length = false;        // one read stream carries both sides
  bool page_end_keeps_block = false; // a page-end packet announces the whole block
  bool no_remainder = false;         // continuous scan: the bytes after a page end are dropped
  bool jpeg = false;
  bool multifeed_forwarding = false; // a multifeed travels to the release step
  bool skew_forwarding = false;      // a skew error travels to the release step
  bool preview = false;
  std::uint32_t sheet_cap = 0;       // 0: no cap
  bool carry_over = false;           // bytes after a page end start the next page
  bool continuous = false;
  bool continue_on_multifeed = false;  // ExtBit10
  bool continue_on_skew = false;       // ExtParam2Bit27
  bool unknown_length = false;
};

// The configuration of a job with these adjusted parameters and job flags.
struct IoJobFlags {
  int duplex_format = 0;
  bool carry_over = false;
  bool continuous = false;
  bool continue_on_multifeed = false;
  bool continue_on_skew = false;
  bool unknown_length = false;
  bool jpeg = false;
};
IoThreadConfig MakeIoThreadConfig(const ScanParameter& p, const IoJobFlags& flags, const CScanner& model);

}  // namespace pw::engine
