// The preparation both background routines share: window width, sizes, reuse and the raster buffer.
#include <new>

#include "background/background_attempt.h"
#include "background/background_signal.h"
#include "background/background_state.h"
#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "model/capabilities.h"
#include "model/inquiry_view.h"
#include "model/scanner.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

// This is the offset passed to InquiryWord for the device's scan width.
constexpr std::size_t kInquiryScanWidth = 85;  // big-endian, 1/300 inch

BackgroundKey KeyOf(const ScanParameter& user) {
  return {user.XRes, user.ScanMode, user.ScanMethod, user.byBackgroundLines};
}

// The read routine on a model with the pixel-width capability takes PixelNum as given. Otherwise
// the inquiry width is scaled to XRes: 2550 at 200 dpi gives 1700. The result is then rounded down
// to the model's alignment, so with alignment 8, 1700 becomes 1696.
std::uint32_t WindowWidth(const BackgroundAttempt& a) {
  std::uint64_t width = 0;
  if (a.routine == BackgroundRoutine::kRead && a.model->HasCapability(kCapabilityScanPixelWidth)) {
    width = a.scan.PixelNum;
  } else {
    width = static_cast<std::uint64_t>(InquiryWord(kInquiryScanWidth)) * a.scan.XRes / 300;
  }
  const std::uint32_t alignment = a.model->GetPixelAlignment(a.scan);
  return static_cast<std::uint32_t>(width - width % alignment);
}

// Formats 2 and 3 interleave only in the scan routine, while format 1 always does. A block given
// in lines is turned into bytes: 2 lines of 1696 pixels at 24 bits give 2*1696*24/8 = 10176.
// Otherwise the block is already in bytes.
void ChooseLayout(BackgroundAttempt& a) {
  a.two_sides = a.scan.ScanMethod == pw5150::kScanMethodFeederDuplex;
  if (!a.two_sides) {
    a.rear_only = a.routine == BackgroundRoutine::kScan && a.scan.ScanMethod == pw5150::kScanMethodFeederRear;
    return;
  }
  a.duplex_format = a.model->GetDuplexFormat(a.scan);
  if (a.duplex_format == 1 || (a.routine == BackgroundRoutine::kScan && (a.duplex_format == 2 || a.duplex_format == 3))) {
    bool in_lines = false;
    std::uint32_t block = 0;
    a.model->GetDeMuxBlock(&in_lines, &block);
    a.chunk = in_lines ? static_cast<std::uint64_t>(block) * a.width * a.scan.BitPerPixel / 8 : block;
  }
}

}  // namespace

// The division by 8 comes per line, before the multiply by lines: 1700 pixels at 1 bit give 212
// bytes a line, and the half byte is dropped.
std::uint64_t SideBytes(std::uint64_t pixels, std::uint64_t bits, std::uint64_t lines) {
  return pixels * bits / 8 * lines;
}

bool PrepareBackground(ScanJobState& job, BackgroundRoutine routine, BackgroundAttempt& a) {
  BackgroundState& bg = Background();
  a.routine = routine;
  a.job = &job;
  a.user = job.APScanParameter;
  a.scan = job.IOScanParameter;
  a.model = CurrentModel();
  a.io = CurrentTransport();
  if (a.model == nullptr || a.io == nullptr) {
    // No scanner to read from: the waiter must not wait for one.
    MarkBackgroundReady();
    return false;
  }
  // The device read is sized from the aligned device window, while the raster below is sized from
  // the caller's PixelNum and BitPerPixel; the two can differ.
  a.width = WindowWidth(a);
  a.read_size = SideBytes(a.width, a.scan.BitPerPixel, a.scan.byBackgroundLines);
  const std::uint64_t per_side = SideBytes(a.user.PixelNum, a.user.BitPerPixel, a.scan.byBackgroundLines);

  // The raster is reused only if it exists, was made for the same settings and width, gamma is
  // unchanged and the last run succeeded. The waiter is released without any device I/O.
  if (!bg.buffer.empty() && bg.key == KeyOf(a.user) && bg.cached_width == a.user.PixelNum && !job.GammaChanged &&
      !bg.failed) {
    MarkBackgroundReady();
    return false;
  }
  bg.cached_width = a.user.PixelNum;
  const std::uint8_t mode = a.routine == BackgroundRoutine::kRead ? a.user.ScanMode : a.scan.ScanMode;
  // Modes below 2 (line art, halftone) get no background. The read routine tests the caller's
  // mode, the scan routine the device's.
  if (per_side == 0 || mode < 2) {
    MarkBackgroundReady();
    return false;
  }

  bg.buffer = {};
  bg.has_rear = false;
  const bool duplex_user = a.user.ScanMethod == pw5150::kScanMethodFeederDuplex;
  try {
    // Anything over half the 32-bit range is refused, so that both 2*per_side and per_side_size
    // fit in 32 bits.
    if (per_side > 0xFFFFFFFFu / 2) throw std::bad_alloc();
    bg.buffer.assign(duplex_user ? 2 * per_side : per_side, 0);
    bg.per_side_size = static_cast<std::uint32_t>(per_side);
    bg.has_rear = duplex_user;
  } catch (const std::bad_alloc&) {
    LogMessage(1, "Background: no memory for %llu bytes per side", static_cast<unsigned long long>(per_side));
    bg.buffer = {};
    bg.per_side_size = 0;
    MarkBackgroundReady();
    return false;
  }
  ChooseLayout(a);
  return true;
}

bool AllocateReadData(BackgroundAttempt& a) {
  const std::uint64_t total = a.two_sides ? 2 * a.read_size : a.read_size;
  // The device data must fit one 32-bit transfer, both sides included.
  if (a.read_size == 0 || total > 0xFFFFFFFFu) return false;
  try {
    a.data.assign(total, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace pw::engine
