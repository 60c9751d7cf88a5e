// The constant table of the stages the chain can run, and the names of every
// stage id the debug log knows.
#pragma once

#include <cstdint>

#include "imaging/chain/stage.h"

namespace pw::engine {

struct StageTableRow {
  std::uint32_t id;
  std::uint32_t block_size;  // bytes of the parameter block the chain copies
  const StageFunctions* functions;
};

// The first row with `id`, or null when the table has none.
const StageTableRow* FindStageRow(std::uint32_t id);

// The log name of a stage id (also ids the table lacks), or null.
const char* StageName(std::uint32_t id);

}  // namespace pw::engine
