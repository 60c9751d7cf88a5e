// The image-process stage interface: the context every stage function receives,
// its output buffer, its state and its failure codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace pw::engine {

// Failures a stage or the chain leaves in its status byte and error number.
inline constexpr std::uint8_t kStatusUnknownStage = 151;  // with kErrorUnknownStage
inline constexpr std::uint32_t kErrorUnknownStage = 2005;
inline constexpr std::uint8_t kStatusNoMemory = 152;  // with kErrorNoMemory
inline constexpr std::uint32_t kErrorNoMemory = 2006;
inline constexpr std::uint8_t kStatusNoTableMemory = 123;  // error left 0

// Base of every stage's own state. The chain owns it through the context and
// frees it after the stage's destroy function has run.
struct StageState {
  virtual ~StageState() = default;
};

// What a stage function receives: its parameter block, its state, the current
// input block and its own output buffer.
struct StageContext {
  // The chain's copy of the stage's parameter block (the table's size, 16-byte aligned).
  const std::uint8_t* parameters = nullptr;
  std::unique_ptr<StageState> state;
  std::size_t input_size = 0;
  const std::uint8_t* input = nullptr;
  std::size_t output_capacity = 0;
  std::size_t output_size = 0;
  // 16-byte aligned; at least output_capacity bytes are writable, 32 of them
  // beyond the size last asked of EnsureOutput.
  std::uint8_t* output = nullptr;
  std::unique_ptr<std::uint8_t[]> output_allocation;
  std::uint8_t status = 0;  // 0 = none
  std::uint32_t error = 0;
  std::uint32_t processor_features = 0;  // copy of the chain's flags (processor_features.h)
};

// A stage function. A failure is a nonzero status left in the context.
using StageFunction = void (*)(StageContext& context);

// The four functions of a stage; a null function does nothing.
struct StageFunctions {
  StageFunction prepare = nullptr;
  StageFunction reset = nullptr;
  StageFunction process = nullptr;
  StageFunction destroy = nullptr;
};

// Makes sure the output holds `size` bytes plus 32 spare ones; the buffer only
// grows. On failure (status 152, error 2006) the stage returns without output.
// `size` is 64-bit so that callers compute sizes without wrapping; a size the
// address space cannot hold fails like an allocation.
bool EnsureOutput(StageContext& context, std::uint64_t size);

inline void FailStage(StageContext& context, std::uint8_t status, std::uint32_t error) {
  context.status = status;
  context.error = error;
}

// The parameter block as a record of the stage's layout (a copy, so no
// alignment or aliasing assumption is made about the block's bytes).
template <class Block>
Block ReadBlock(const StageContext& context) {
  static_assert(std::is_trivially_copyable_v<Block>);
  Block block;
  std::memcpy(&block, context.parameters, sizeof(Block));
  return block;
}

// Makes the stage's state; an allocation failure leaves `status`/`error` in
// the context and answers null.
template <class State, class... Args>
State* MakeStageState(StageContext& context, std::uint8_t status, std::uint32_t error,
                      Args&&... args) {
  try {
    auto state = std::make_unique<State>(std::forward<Args>(args)...);
    State* raw = state.get();
    context.state = std::move(state);
    return raw;
  } catch (const std::bad_alloc&) {
    FailStage(context, status, error);
    return nullptr;
  }
}

// The stage's state as made by its prepare function (null before that).
template <class State>
State* StageStateOf(StageContext& context) {
  return static_cast<State*>(context.state.get());
}

// Whole lines of `line_bytes` in `bytes`; 0 when a line has no bytes, so a
// zero width never divides.
inline std::uint64_t WholeLines(std::uint64_t bytes, std::uint64_t line_bytes) {
  return line_bytes == 0 ? 0 : bytes / line_bytes;
}

}  // namespace pw::engine
