// Stage 0xFFFE "No Processing": the block passes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

// A duplex job's rear side gets this stage so that it has a chain whenever the
// front has one.
StageFault CopyBlock(const std::uint8_t* input, std::size_t size, OutputSink& sink, std::size_t& produced);

}  // namespace pw::engine::geometry
