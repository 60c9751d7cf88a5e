// The engine binding's image reads: whole lines of the current page, the early page end and the over-scan drain.
#include <algorithm>
#include <vector>

#include "lld/corvane_oem.h"
#include "lld/lld_errors.h"
#include "platform/log/debug_output.h"
#include "support/util/c_locale.h"

namespace pw::lld {
namespace {

// Any of these flags sends reads through ReadScanEx, which reports the bytes and lines it actually
// delivered, so a page that ends early can be told apart.
constexpr std::uint32_t kExtendedReadFlags = kWindowTopOverscan | kWindowBottomOverscan | kWindowLengthDetection;

// The high part times 65536 plus the low part: HiWordLineNum 1 and LineNum 100 give 65636 lines.
std::uint32_t LineCount(const WindowDescription& window) {
  return static_cast<std::uint32_t>(window.ScanParameter.HiWordLineNum) * 65536u + window.ScanParameter.LineNum;
}

}  // namespace

bool CCorVaneOEM::ReadImageData(std::uint8_t* buffer, std::uint32_t bytes_to_read, std::uint32_t* delivered,
                                std::uint32_t* lines_so_far, bool* end_of_image, bool* end_by_cancel) {
  platform::OutputDebugString(support::FormatStringC("dwBytesToRead: %u\n", bytes_to_read));
  // Held across the whole read; DrainImage takes the same re-entrant lock again from this thread.
  std::lock_guard lock(engine_lock_);
  if (end_of_image != nullptr) *end_of_image = false;
  if (end_by_cancel != nullptr) *end_by_cancel = false;
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  // Without a window there is no line to read whole.
  const std::uint32_t bytes_per_line = window_set_ ? window_.BytesPerLine : 0;
  if (bytes_per_line == 0) {
    last_error_ = LLD_E_WRONG_PARAMETER;
    return false;
  }
  const std::uint32_t flags = window_.WindowFlags;
  if ((flags & kExtendedReadFlags) != 0 && exports_.ReadScanEx == nullptr) return Missing();

  // The flag is set before StartScan and cleared if StartScan fails, so the next call tries to
  // start again; lines_read_ restarts only with a new scan.
  if (!scan_started_) {
    scan_started_ = true;
    if (exports_.StartScan() == 0) {
      scan_started_ = false;
      return Fail();
    }
    lines_read_ = 0;
  }

  const std::uint32_t line_count = LineCount(window_);
  const std::uint32_t lines_left = line_count > lines_read_ ? line_count - lines_read_ : 0;
  // Only whole lines, capped by what the window has left: 10000 bytes asked at 3000 per line, with
  // 2 of 5000 lines left, gives 2 lines and 6000 bytes.
  std::uint32_t lines = std::min(bytes_to_read / bytes_per_line, lines_left);
  std::uint32_t bytes = lines * bytes_per_line;
  bool page_ended = false;
  bool ok = false;

  if ((flags & kExtendedReadFlags) == 0) {
    std::uint8_t status = 0;
    ok = exports_.ReadScan(&status, buffer, bytes) != 0;
  } else {
    pw5150::ScanBufferInfo info{buffer, bytes, 0, 0};
    ok = exports_.ReadScanEx(&info) != 0;
    if (ok) {
      // A delivery shorter than asked means the engine ended the page itself.
      page_ended = info.dwEffectiveBytes != bytes;
      bytes = info.dwEffectiveBytes;
      lines = info.dwLines;
    }
  }

  const std::uint32_t estimate = window_.EstimateLength;
  if (ok && (flags & (kWindowTopOverscan | kWindowBottomOverscan)) != 0 &&
      static_cast<std::uint64_t>(lines_read_) + lines >= estimate) {
    // The over-scan lines past the estimated page are read and dropped.
    const std::uint32_t lines_through = lines_read_ + lines;
    const std::uint32_t request = lines * bytes_per_line;
    // Only the lines up to the estimate are delivered. With an estimate of 1000, 990 lines read
    // and 20 just read, 10 lines are delivered, and the drain gets 20 lines' worth as its chunk
    // size with 1010 lines through.
    lines = estimate > lines_read_ ? estimate - lines_read_ : 0;
    bytes = lines * bytes_per_line;
    // A failed drain is only logged; the call goes on and reports the page ended.
    if (!page_ended && request != 0 && !DrainImage(request, lines_through)) {
      LogError("ReadImageData: DrainImage failed with %u", last_error_.load());
    }
    page_ended = true;
  }

  if (!ok) {
    Fail();
    if (scan_started_) {
      scan_started_ = false;
      exports_.StopScan();
    }
    return false;
  }

  lines_read_ += lines;
  if (delivered != nullptr) *delivered = bytes;
  if (lines_so_far != nullptr) *lines_so_far = lines_read_;
  // If StopScan fails here, the call fails even though delivered and lines_so_far are already set.
  if (lines_read_ >= estimate || page_ended) {
    if (end_of_image != nullptr) *end_of_image = true;
    if (scan_started_) {
      scan_started_ = false;
      if (exports_.StopScan() == 0) return Fail();
    }
  }
  return true;
}

bool CCorVaneOEM::DrainImage(std::uint32_t size, std::uint32_t lines_so_far) {
  std::lock_guard lock(engine_lock_);
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.ReadScanEx == nullptr) return Missing();
  const std::uint32_t bytes_per_line = window_.BytesPerLine;
  if (bytes_per_line == 0) {
    last_error_ = LLD_E_WRONG_PARAMETER;
    return false;
  }
  // Reads and drops lines up to the full page with both over-scans. For example, 1000 + 20 + 30 =
  // 1050 lines, and 1010 through leaves 40, read in chunks of `size` rounded down to whole lines.
  const std::uint64_t page_lines = static_cast<std::uint64_t>(LineCount(window_)) + window_.TopOverscanLines +
                                   window_.BottomOverscanLines;
  std::uint64_t lines_left = page_lines > lines_so_far ? page_lines - lines_so_far : 0;
  std::vector<std::uint8_t> scratch(size);
  bool ok = true;
  while (lines_left > 0) {
    const std::uint32_t lines = static_cast<std::uint32_t>(std::min<std::uint64_t>(size / bytes_per_line, lines_left));
    if (lines == 0) break;
    const std::uint32_t request = lines * bytes_per_line;
    pw5150::ScanBufferInfo info{scratch.data(), request, 0, 0};
    ok = exports_.ReadScanEx(&info) != 0;
    if (!ok || info.dwEffectiveBytes != request) break;
    lines_left -= std::min<std::uint64_t>(info.dwLines, lines_left);
    if (info.dwLines == 0) break;
  }
  if (!ok) Fail();
  return ok;
}

}  // namespace pw::lld
