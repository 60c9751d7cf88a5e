// Writes a stage list with its parameter blocks to the debug log.
#pragma once

#include <cstdint>

#include "imaging/chain/stage_list.h"

namespace pw::engine {

// Logs every stage of the list at `level`; answers the count.
std::uint32_t LogImageProcessList(std::uint32_t level, std::uint32_t count,
                                  const StageListEntry* list);

}  // namespace pw::engine
