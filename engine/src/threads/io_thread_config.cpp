// Derives the I/O thread's fixed configuration from the adjusted parameters, the job flags and the model.
#include "threads/io_thread_config.h"

#include "model/capabilities.h"
#include "model/scanner.h"

namespace pw::engine {

IoThreadConfig MakeIoThreadConfig(const ScanParameter& p, const IoJobFlags& flags, const CScanner& model) {
  IoThreadConfig c;
  // The product is widened to 64 bits before multiplying so that it cannot overflow; for example,
  // 2480 pixels at 24 bits gives 59520 / 8 = 7440 bytes per line.
  c.line_bytes = static_cast<std::uint32_t>(std::uint64_t{p.PixelNum} * p.BitPerPixel / 8);
  c.adf = IsFeederMethod(p.ScanMethod);
  c.duplex = IsDuplexMethod(p.ScanMethod);
  c.continuous = flags.continuous;
  c.continue_on_multifeed = flags.continue_on_multifeed;
  c.continue_on_skew = flags.continue_on_skew;
  c.unknown_length = flags.unknown_length;
  c.jpeg = flags.jpeg;
  c.carry_over = flags.carry_over;
  // duplex_format is copied only for duplex methods, so on a simplex job it stays 0 and the read
  // mode is chosen in the else branch instead.
  if (c.duplex) {
    c.duplex_format = flags.duplex_format;
    // Only format 0 reads the two sides into separate buffers. Formats 1 to 3 carry both sides in
    // one front stream, 4 and 5 deliver them as two passes, and any other value leaves every
    // duplex flag false.
    switch (flags.duplex_format) {
      case 0:
        c.read_mode = ReadMode::kFrontAndRear;
        c.pages_per_side = true;
        break;
      case 1:
        c.pages_per_side = true;
        c.double_length = true;
        break;
      case 2:
      case 3:
        c.pages_per_side = true;
        c.double_length = true;
        c.page_end_keeps_block = true;
        c.no_remainder = true;
        break;
      case 4:
        c.two_passes = true;
        c.release_each_pass = true;
        break;
      case 5:
        c.two_passes = true;
        break;
      default:
        break;
    }
  } else {
    c.read_mode = (p.ScanMethod == pw5150::kScanMethodFeederRear || p.ScanMethod == 12) ? ReadMode::kRearOnly : ReadMode::kFrontOnly;
    c.no_remainder = model.HasCapability(kCapabilityNoRemainderPacket);
  }
  // In continuous mode, forwarding stays off whatever the model or parameters say.
  c.multifeed_forwarding = !c.continuous && model.HasCapability(kCapabilityMultifeedForwarding);
  c.skew_forwarding = !c.continuous && (p.ExtScanParam2 & pw5150::kExt2SkewForwarding) != 0;
  c.preview = (p.ExtScanParam & pw5150::kExtPreview) != 0;
  c.sheet_cap = p.byPagesThisJob;
  // When each side counts as a page, the cap becomes sheets, rounding up: 5 pages gives (5+1)/2 =
  // 3 sheets, and a cap of 0 stays 0, meaning no cap.
  if (c.pages_per_side) c.sheet_cap = (c.sheet_cap + 1) / 2;
  return c;
}

}  // namespace pw::engine
