// Runs one of a model's stage lists over a block of lines, the way a job's chain would.
#pragma once

#include <cstdint>
#include <vector>

#include "model/scanner.h"

namespace pw::engine::testing {

struct ChainRun {
  bool created = false;
  std::vector<std::uint8_t> output;
};

// An empty list makes no chain: the lines pass as they are.
ChainRun RunPlan(CScanner& model, std::uint32_t list, const std::vector<std::uint8_t>& input);

}  // namespace pw::engine::testing
