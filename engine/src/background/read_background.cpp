// ReadBackground: the background lines the device collected with the page (READ data type 0x9B).
#include <cstdio>

#include "background/background_attempt.h"
#include "background/background_raster.h"
#include "background/background_signal.h"
#include "debug_log/debug_log.h"
#include "model/scanner.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// Only at debug level 3 and above. The front dump is capped at the bytes actually held, and the
// rear is written only when the buffer holds both sides.
void DumpRead(const BackgroundAttempt& a) {
  if (DebugLevel() < 3) return;
  const std::uint64_t side = std::min<std::uint64_t>(a.read_size, a.data.size());
  DeleteDumpFile("ReadBackground_Front.raw");
  AppendDumpFile("ReadBackground_Front.raw", a.data.data(), side);
  if (a.two_sides && a.data.size() >= 2 * a.read_size) {
    DeleteDumpFile("ReadBackground_Rear.raw");
    AppendDumpFile("ReadBackground_Rear.raw", a.data.data() + a.read_size, a.read_size);
  }
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(a.width),
                              static_cast<int>(a.scan.byBackgroundLines));
  DeleteDumpFile("ReadBackground.txt");
  AppendDumpFile("ReadBackground.txt", text, static_cast<std::size_t>(n));
}

bool ReadLines(BackgroundAttempt& a) {
  if (!AllocateReadData(a)) return false;
  // Duplex formats 0 and 4 arrive as two reads of read_size bytes each, front then rear. Every
  // other layout, and a single side, fills the whole buffer in one read.
  const bool separate_reads = a.two_sides && (a.duplex_format == 0 || a.duplex_format == 4);
  const auto first = static_cast<std::uint32_t>(separate_reads ? a.read_size : a.data.size());
  if (!a.io->Read(a.data.data(), first, data_type::kBackgroundRaster, 0)) {
    LogMessage(1, "ReadBackground: read failed (%u)", a.io->error());
    return false;
  }
  // The rear lands right after the front, at offset read_size.
  if (separate_reads &&
      !a.io->Read(a.data.data() + a.read_size, static_cast<std::uint32_t>(a.read_size), data_type::kBackgroundRaster, 0)) {
    LogMessage(1, "ReadBackground: rear read failed (%u)", a.io->error());
    return false;
  }
  // The read has succeeded by this point, so the dumps only hold complete data.
  DumpRead(a);
  return true;
}

}  // namespace

int ReadBackground(ScanJobState& job) {
  BackgroundAttempt a;
  // Every path returns 1. The outcome reaches the rest of the engine only through the flag given
  // to CompleteBackground.
  if (!PrepareBackground(job, BackgroundRoutine::kRead, a)) return 1;
  // Short-circuit order: the chains are built before the read, and a failure to build them skips
  // the read.
  const bool ok = BuildBackgroundChains(a) && ReadLines(a);
  CompleteBackground(a, ok);
  return 1;
}

}  // namespace pw::engine
