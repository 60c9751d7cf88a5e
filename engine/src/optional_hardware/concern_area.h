// One slot of the ultrasonic multifeed concern areas, kept in device order for the next scan.
#pragma once

#include <cstdint>
#include <vector>

#include "pw5150/multifeed.h"

namespace pw::engine {

// Writes `area` (ItemCount at most kMaxConcernAreaItems) into `slot` as the device
// takes it: Index, ItemCount, then the positions, all big-endian. A count of 0
// empties the slot; a record of the same size is reused. False when memory ran
// out; the slot is then empty.
bool StoreConcernArea(const pw5150::UltraSonicConcernArea& area, std::vector<std::uint8_t>& slot);

}  // namespace pw::engine
