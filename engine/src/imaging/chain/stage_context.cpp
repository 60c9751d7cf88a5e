// Output sizing of a stage: one buffer per stage that only grows.
#include <cstdint>
#include <limits>

#include "imaging/chain/stage.h"

namespace pw::engine {

namespace {
// Vector code may read and write this far past the end of a line.
constexpr std::uint64_t kSpareBytes = 32;
constexpr std::uintptr_t kAlignment = 16;
}  // namespace

bool EnsureOutput(StageContext& context, std::uint64_t size) {
  // The capacity is counted from the aligned pointer, so the allocation keeps
  // room for the alignment too and the 32 spare bytes are always there.
  constexpr std::uint64_t kLimit =
      std::numeric_limits<std::size_t>::max() - kSpareBytes - (kAlignment - 1);
  if (size > kLimit) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
    return false;
  }
  const auto needed = static_cast<std::size_t>(size + kSpareBytes);
  if (context.output != nullptr && context.output_capacity >= needed) return true;

  context.output_allocation.reset();
  context.output = nullptr;
  context.output_capacity = 0;
  try {
    context.output_allocation = std::make_unique_for_overwrite<std::uint8_t[]>(needed + kAlignment - 1);
  } catch (const std::bad_alloc&) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
    return false;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(context.output_allocation.get());
  const std::uintptr_t offset = (kAlignment - address % kAlignment) % kAlignment;
  context.output = context.output_allocation.get() + offset;
  context.output_capacity = needed;
  return true;
}

}  // namespace pw::engine
