// The I/O thread's sheet loop: set-up per sheet, RESERVE UNIT and SCAN, the carried bytes of the last page.
#include <cinttypes>

#include "background/background_raster.h"
#include "calibration/calibration.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "status/status_table.h"
#include "threads/io_thread_runner.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

constexpr std::uint64_t kJpegReadAll = 1234567;  // a JPEG page is read until the device ends it

}  // namespace

// Runs at the top of each sheet, so one sheet's failure, multifeed, skew or cancel never carries
// into the next.
void IoThreadRunner::ResetSheetFlags() {
  sheet_failed_ = false;
  sheet_error_ = 0;
  multifeed_flag_ = false;
  skew_flag_ = false;
  cancel_mark_ = false;
  io_error_cancel_ = false;
  page_end_mark_ = false;
}

void IoThreadRunner::RepeatSheetSetUp() {
  const ScanParameter& p = job_.IOScanParameter;
  // Recalibrates only from the second sheet on, and only when the model takes a window per sheet,
  // has calibration and lacks the no-calibration capability. A failed calibration or colour-matrix
  // send fails the stage.
  if (Cap(kCapabilityWindowPerSheet) && Cap(kCapabilityCalibration) && sheet_ > 1 && !Cap(kCapabilityNoCalibration) && !DoCalibration(io_, model_, job_, p)) Fail();
  if (Cap(kCapabilityWindowPerSheet) && (p.ScanMode == pw5150::kScanModeYcc || Cap(kCapabilityColorMatrix)) && !SendColorMatrix(io_, model_, job_)) Fail();
}

void IoThreadRunner::ReserveAndScan() {
  LogMessage(1, "IOThread: Reserve Unit");
  if (!io_.ReserveUnit()) Fail();
  LogMessage(1, "IOThread: Start Scan");
  // The batch flag is set when the model supports it and either batch scan is off or a sheet cap
  // is set. Preview mode also sets the second SCAN flag.
  const bool batch_flag = Cap(kCapabilityBatchFlag) && (job_.IOScanParameter.EnableBatchScan == 0 || config_.sheet_cap != 0);
  if (!io_.Scan(model_.GetScanStartFlag(), batch_flag || config_.preview)) Fail();
}

// Three cases: a JPEG page reads until the device ends it; a second pass reads exactly what its
// first pass produced; otherwise PageBytes is used, doubled for double length (1,000,000 becomes
// 2,000,000).
std::uint64_t IoThreadRunner::BytesToRead(bool second_pass) const {
  if (config_.jpeg) return kJpegReadAll;
  if (second_pass) return first_pass_bytes_;
  return job_.PageBytes * (config_.double_length ? 2 : 1);
}

void IoThreadRunner::WriteCarry() {
  // Clamped so remaining_ cannot wrap: with 100 remaining and a 300-byte carry, it becomes 0
  // rather than underflowing.
  remaining_ -= std::min<std::uint64_t>(remaining_, carry_size_);
  LogMessage(1, "IOThread: R2 EOP Mark=> put last result in first block , from shift %d size %d",
             static_cast<int>(shift_), static_cast<int>(carry_size_));
  LogMessage(1, "IOThread: Remain %" PRId64 " bytes", static_cast<std::int64_t>(remaining_));
  // The carried bytes sit at shift_ in the block buffer from the previous read. They are written
  // as a non-last image, and shift and size are cleared so they are written only once.
  WriteImage(shift_, carry_size_, carry_size_, false);
  page_bytes_ += carry_size_;
  shift_ = 0;
  carry_size_ = 0;
}

void IoThreadRunner::SheetLoop() {
  for (;;) {
    stage_ = 1;
    ++sheet_;
    ResetSheetFlags();
    writer_.StartRawDumps(sheet_);
    LogMessage(1, "IOThread: Wait Pipe");
    writer_.WaitWhileHighUsage();
    // With two passes, even sheets (2, 4, …) re-read the same paper. They send no window or set-up
    // and issue no RESERVE UNIT or SCAN.
    const bool second_pass = config_.two_passes && sheet_ % 2 == 0;
    if (!second_pass) {
      if (Cap(kCapabilityWindowPerSheet) && sheet_ > 1) SendWindow();
      RepeatSheetSetUp();
      ReserveAndScan();
    }
    stage_ = 2;
    remaining_ = BytesToRead(second_pass);
    page_bytes_ = 0;
    // Without carry-over, any shift or carry left by the previous sheet is discarded.
    if (config_.carry_over && carry_size_ != 0) {
      WriteCarry();
    } else {
      shift_ = 0;
      carry_size_ = 0;
    }
    ReadPage();
    // The first pass's byte count becomes the read size of the following second pass.
    if (config_.two_passes && !second_pass) first_pass_bytes_ = page_bytes_;
    if (EndSheet(second_pass)) return;
  }
}

}  // namespace pw::engine
