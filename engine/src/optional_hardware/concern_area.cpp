// Storing one concern-area record in its slot.
#include "optional_hardware/concern_area.h"

#include <new>

#include "debug_log/debug_log.h"
#include "host/wire_words.h"

namespace pw::engine {

namespace {

// A 4-byte header (Index and ItemCount, 16 bits each), then two 32-bit positions per item: 3 items
// give 4 + 24 = 28 bytes. A count of 0 gives an empty record.
std::size_t RecordSize(std::uint32_t count) { return count == 0 ? 0 : 4 + 8 * static_cast<std::size_t>(count); }

}  // namespace

bool StoreConcernArea(const pw5150::UltraSonicConcernArea& area, std::vector<std::uint8_t>& slot) {
  const std::size_t new_size = RecordSize(area.ItemCount);
  const std::size_t old_size = slot.size();
  LogMessage(1, " NewBufferSize=%d OldBufferSize=%d", static_cast<int>(new_size), static_cast<int>(old_size));
  if (old_size != new_size) {
    // The old contents are dropped before resizing, so the new bytes start at zero and a failed
    // resize leaves the slot empty.
    slot = {};
    try {
      slot.resize(new_size);
    } catch (const std::bad_alloc&) {
      slot = {};
      return false;
    }
  }
  // A count of 0 leaves the slot empty and still reports success.
  if (slot.empty()) return true;
  LogMessage(1, " Index=%d", area.Index);
  LogMessage(1, " ItemCount=%d", area.ItemCount);
  PutBe16(slot.data(), area.Index);
  PutBe16(slot.data() + 2, area.ItemCount);
  // There are two positions per item, at bytes 4 + 4i. With ItemCount 3, six positions fill bytes
  // 4..27, exactly the size computed above.
  for (std::uint32_t i = 0; i < 2u * area.ItemCount; ++i) {
    LogMessage(1, " AreaPosition[%d]=%d", static_cast<int>(i), static_cast<int>(area.AreaPosition[i]));
    PutBe32(slot.data() + 4 + 4 * i, area.AreaPosition[i]);
  }
  return true;
}

}  // namespace pw::engine
