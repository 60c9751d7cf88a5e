// One run of a background routine: what the common preparation works out, the read data, and the common completion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "model/scan_parameter.h"

namespace pw::engine {

class CScanner;
class IoObject;
struct ScanJobState;

enum class BackgroundRoutine { kRead, kScan };

struct BackgroundAttempt {
  BackgroundRoutine routine = BackgroundRoutine::kRead;
  ScanJobState* job = nullptr;  // the job the routine reads for
  ScanParameter user{};  // as the caller last set it
  ScanParameter scan{};  // the copy the scan threads work from
  CScanner* model = nullptr;
  IoObject* io = nullptr;

  std::uint32_t width = 0;        // window width in pixels
  std::uint64_t read_size = 0;    // bytes of one side as the device delivers it
  bool two_sides = false;         // the device delivers front and rear
  std::uint8_t duplex_format = 0;
  std::uint64_t chunk = 0;        // interleave unit of a two-side read; 0: front side, then rear side
  bool rear_only = false;         // one side, and it is the rear

  std::unique_ptr<ImageProcessChain> front_chain;
  std::unique_ptr<ImageProcessChain> rear_chain;
  // What the device delivered: read_size bytes per side read, front first.
  std::vector<std::uint8_t> data;
};

// The steps both routines share before device I/O, from the job's records and
// the open scanner. False when the routine is already finished (no scanner, a
// reused raster, nothing to capture, no memory); it has then signalled the
// waiter itself.
bool PrepareBackground(ScanJobState& job, BackgroundRoutine routine, BackgroundAttempt& attempt);
// Room for what the device will send (both sides when two are read); false
// when the size is 0, cannot be one transfer, or memory runs out.
bool AllocateReadData(BackgroundAttempt& attempt);
// The model's background chains (ids 2 and 3); false when one fails to build.
bool BuildBackgroundChains(BackgroundAttempt& attempt);
// De-interleaves, runs the chains into the raster, records the outcome and
// the cache key and signals the waiter.
void CompleteBackground(BackgroundAttempt& attempt, bool success);

// The bytes of one side at `lines` lines of `pixels` pixels of `bits` bits.
std::uint64_t SideBytes(std::uint64_t pixels, std::uint64_t bits, std::uint64_t lines);

}  // namespace pw::engine
