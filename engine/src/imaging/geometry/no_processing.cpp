// Stage 0xFFFE "No Processing": the block passes unchanged.
#include "no_processing.h"

#include <cstring>

namespace pw::engine::geometry {

StageFault CopyBlock(const std::uint8_t* input, std::size_t size, OutputSink& sink, std::size_t& produced) {
  produced = 0;
  std::uint8_t* out = sink.Reserve(size);
  if (out == nullptr) return kAllocationFault;
  if (size != 0) std::memcpy(out, input, size);
  produced = size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
