// The image-process chain: prepares, resets and runs its stages in list order.
#include "imaging/chain/image_process_chain.h"

#include <cstring>
#include <new>

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_table.h"

namespace pw::engine {

namespace {

// Each stage's copy starts on a 16-byte boundary so that its fields are
// aligned whatever the sizes of the blocks before it.
constexpr std::size_t kSlotAlignment = 16;

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16, 20 becomes 32.
std::size_t AlignUp(std::size_t value) {
  return (value + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
}

void Call(StageFunction function, StageContext& context) {
  if (function != nullptr) function(context);
}

// A zero-byte block may come without a buffer; stages still get a valid pointer.
constexpr std::uint8_t kEmptyBlock[1] = {0};

}  // namespace

ImageProcessChain::~ImageProcessChain() { Release(); }

// Destroy functions run while rows_ still names each stage's functions; clearing stages_ then
// frees all state and output buffers, but status_ survives.
void ImageProcessChain::Release() {
  for (std::size_t i = 0; i < stages_.size(); ++i) Call(rows_[i]->functions->destroy, stages_[i]);
  // The contexts free whatever state and output the destroy functions left.
  stages_.clear();
  rows_.clear();
  parameter_copy_.reset();
}

void ImageProcessChain::TakeFailure(const StageContext& context) {
  status_ = context.status;
  error_ = context.error;
}

bool ImageProcessChain::Create(std::uint32_t count, const StageListEntry* list) {
  return Create(count, list, ReadProcessorFeatures());
}

bool ImageProcessChain::Create(std::uint32_t count, const StageListEntry* list,
                               std::uint32_t features) {
  Release();
  status_ = 0;
  error_ = 0;
  features_ = features;
  // A null list is allowed only with count 0: a chain with no stages, which passes input straight
  // through.
  if (count > 0 && list == nullptr) {
    status_ = kStatusUnknownStage;
    error_ = kErrorUnknownStage;
    return false;
  }
  try {
    rows_.reserve(count);
    std::size_t copy_size = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const StageTableRow* row = FindStageRow(list[i].id);
      // A stage without a block to copy cannot be prepared either.
      if (row == nullptr || (row->block_size > 0 && list[i].parameters == nullptr)) {
        rows_.clear();
        status_ = kStatusUnknownStage;
        error_ = kErrorUnknownStage;
        return false;
      }
      rows_.push_back(row);
      // Example: blocks of 20 and 8 bytes take 32 + 16 = 48 bytes of copy.
      copy_size += AlignUp(row->block_size);
    }
    stages_.resize(count);
    // The 15 extra bytes let the first slot move up to a 16-byte boundary.
    parameter_copy_ = std::make_unique<std::uint8_t[]>(copy_size + kSlotAlignment - 1);
  } catch (const std::bad_alloc&) {
    Release();
    status_ = kStatusNoMemory;
    error_ = kErrorNoMemory;
    return false;
  }

  const auto base = reinterpret_cast<std::uintptr_t>(parameter_copy_.get());
  // Distance to the next boundary: an address ending in 5 (mod 16) moves 11 bytes, an aligned one
  // moves 0; 11 + 48 stays within 48 + 15.
  std::uint8_t* slot = parameter_copy_.get() + (kSlotAlignment - base % kSlotAlignment) % kSlotAlignment;
  for (std::uint32_t i = 0; i < count; ++i) {
    StageContext& context = stages_[i];
    context.processor_features = features_;
    context.parameters = slot;
    if (rows_[i]->block_size > 0) std::memcpy(slot, list[i].parameters, rows_[i]->block_size);
    slot += AlignUp(rows_[i]->block_size);
    Call(rows_[i]->functions->prepare, context);
    // The first failing prepare stops the loop; later stages are never prepared, and its status is
    // kept across Release.
    if (context.status != 0) {
      TakeFailure(context);
      Release();
      return false;
    }
  }
  return true;
}

bool ImageProcessChain::ResetChain() {
  // A failed chain cannot be reset until it is created again; a failing reset leaves the later
  // stages unreset.
  if (status_ != 0) return false;
  for (std::size_t i = 0; i < stages_.size(); ++i) {
    Call(rows_[i]->functions->reset, stages_[i]);
    if (stages_[i].status != 0) {
      TakeFailure(stages_[i]);
      return false;
    }
  }
  return true;
}

bool ImageProcessChain::ProcessBlock(const std::uint8_t* input, std::size_t input_size,
                                     ChainBlock& output) {
  // Cleared first so every false return leaves a null, empty output.
  output = ChainBlock{};
  // A failed chain stays failed: its stages' state is no longer trustworthy.
  if (status_ != 0) return false;
  if (input == nullptr) {
    if (input_size != 0) {
      // Null input with a nonzero size is reported as the no-memory failure (152, 2006).
      status_ = kStatusNoMemory;
      error_ = kErrorNoMemory;
      return false;
    }
    input = kEmptyBlock;
  }
  const std::uint8_t* current = input;
  std::size_t current_size = input_size;
  for (std::size_t i = 0; i < stages_.size(); ++i) {
    StageContext& context = stages_[i];
    context.input = current;
    context.input_size = current_size;
    // Zeroed so a stage that writes nothing hands on an empty block.
    context.output_size = 0;
    Call(rows_[i]->functions->process, context);
    if (context.status != 0) {
      TakeFailure(context);
      return false;
    }
    // Each stage's output feeds the next; a null output becomes kEmptyBlock so no stage sees a
    // null input.
    current = context.output != nullptr ? context.output : kEmptyBlock;
    current_size = context.output_size;
  }
  output.data = current;
  output.size = current_size;
  return true;
}

ChainBlock ImageProcessChain::GetStageOutput(std::uint32_t index) const {
  if (index >= stages_.size()) return {};
  const StageContext& context = stages_[index];
  // Stages that failed or have produced no output yet answer an empty block.
  if (context.status != 0 || context.output == nullptr) return {};
  return ChainBlock{context.output, context.output_size};
}

}  // namespace pw::engine
