// The completion both background routines share: de-interleave, chains, the raster, the outcome and the signal.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "background/background_attempt.h"
#include "background/background_signal.h"
#include "background/background_state.h"
#include "background/deinterleave.h"
#include "debug_log/debug_log.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

// One side into one raster, through its chain when there is one, never past the raster's end.
bool PlaceSide(const std::uint8_t* side, std::uint64_t side_size, ImageProcessChain* chain, std::uint8_t* raster,
               std::uint32_t raster_size) {
  // A side with no raster slot, such as the rear when no rear was allocated, is skipped and counts
  // as success.
  if (raster == nullptr) return true;
  // out starts as the raw side, so with no chain the bytes are copied exactly as read.
  ChainBlock out{side, static_cast<std::size_t>(side_size)};
  if (chain != nullptr) {
    if (!chain->ResetChain() || !chain->ProcessBlock(side, static_cast<std::size_t>(side_size), out)) {
      LogMessage(1, "Background: chain failed (%u/%u)", chain->Status(), chain->Error());
      return false;
    }
  }
  // The copy is cut at raster_size. A chain output or device side longer than the caller's raster
  // is truncated, and a shorter one leaves the rest of the raster at its allocated zeros.
  std::memcpy(raster, out.data, std::min<std::uint64_t>(out.size, raster_size));
  return true;
}

void DumpOut(const BackgroundAttempt& a, BackgroundState& bg) {
  // Dumps are written only at debug level 3 or above. The text file records the caller's PixelNum
  // by the device's background line count.
  if (DebugLevel() < 3 || bg.front() == nullptr) return;
  DeleteDumpFile("ReadBackgroundOut_Front.raw");
  AppendDumpFile("ReadBackgroundOut_Front.raw", bg.front(), bg.per_side_size);
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(a.user.PixelNum),
                              static_cast<int>(a.scan.byBackgroundLines));
  DeleteDumpFile("ReadBackgroundOut.txt");
  AppendDumpFile("ReadBackgroundOut.txt", text, static_cast<std::size_t>(n));
  if (bg.rear() != nullptr) {
    DeleteDumpFile("ReadBackgroundOut_Rear.raw");
    AppendDumpFile("ReadBackgroundOut_Rear.raw", bg.rear(), bg.per_side_size);
  }
}

bool PlaceSides(BackgroundAttempt& a, BackgroundState& bg) {
  const std::uint64_t side = a.read_size;
  // De-interleave only when the device interleaves (chunk not 0) and both full sides arrived.
  // Afterwards data holds the front side, then the rear side, read_size bytes each.
  if (a.two_sides && a.chunk != 0 && a.data.size() >= 2 * side) {
    a.data = DeinterleaveSides(a.data, side, a.chunk);
    if (DebugLevel() >= 3) {
      DeleteDumpFile("ReadBackgroundDe_Front.raw");
      AppendDumpFile("ReadBackgroundDe_Front.raw", a.data.data(), side);
      DeleteDumpFile("ReadBackgroundDe_Rear.raw");
      AppendDumpFile("ReadBackgroundDe_Rear.raw", a.data.data() + side, side);
    }
  }
  // A short read is clamped so the front copy never reads past data.
  const std::uint64_t front_size = std::min<std::uint64_t>(side, a.data.size());
  const std::uint8_t* front = a.data.data();
  const std::uint8_t* rear = a.two_sides && a.data.size() >= 2 * side ? a.data.data() + side : nullptr;
  // Only the front chain and front raster are used here, because the rear chain and rear raster
  // exist only for caller duplex jobs.
  if (a.two_sides && a.user.ScanMethod == pw5150::kScanMethodFeederRear) {
    // The device scanned both sides of a rear-only job: its rear side is the caller's only side.
    return rear == nullptr || PlaceSide(rear, side, a.front_chain.get(), bg.front(), bg.per_side_size);
  }
  if (!PlaceSide(front, front_size, a.front_chain.get(), bg.front(), bg.per_side_size)) return false;
  return rear == nullptr || PlaceSide(rear, side, a.rear_chain.get(), bg.rear(), bg.per_side_size);
}

}  // namespace

// On failure the whole raster is zeroed and marked failed, so the next PrepareBackground will not
// reuse it. The key is recorded either way, and GammaChanged is cleared. The read data and chains
// are released before MarkBackgroundReady, so a woken GetBackgroundRaster sees the finished
// raster.
void CompleteBackground(BackgroundAttempt& a, bool success) {
  BackgroundState& bg = Background();
  if (success) success = PlaceSides(a, bg);
  if (success) {
    DumpOut(a, bg);
    bg.failed = false;
  } else {
    std::fill(bg.buffer.begin(), bg.buffer.end(), 0);
    bg.failed = true;
  }
  bg.key = {a.user.XRes, a.user.ScanMode, a.user.ScanMethod, a.user.byBackgroundLines};
  a.job->GammaChanged = false;
  a.data = {};
  a.front_chain.reset();
  a.rear_chain.reset();
  MarkBackgroundReady();
}

}  // namespace pw::engine
