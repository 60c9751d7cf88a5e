// The image-process chain: one side's stage list, run block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/chain/stage.h"
#include "imaging/chain/stage_list.h"

namespace pw::engine {

struct StageTableRow;

// A block of bytes a chain or one of its stages produced.
struct ChainBlock {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

class ImageProcessChain {
 public:
  ImageProcessChain() = default;
  ~ImageProcessChain();
  ImageProcessChain(const ImageProcessChain&) = delete;
  ImageProcessChain& operator=(const ImageProcessChain&) = delete;

  // Copies the stages' parameter blocks and prepares every stage, with the
  // processor's feature flags. A chain created before is released first.
  bool Create(std::uint32_t count, const StageListEntry* list);
  // The same with the given feature flags in place of the processor's.
  bool Create(std::uint32_t count, const StageListEntry* list, std::uint32_t features);

  // Runs every stage's reset function (at the first block of each page).
  bool ResetChain();

  // Runs one block through every stage. The output stays valid until the next
  // call; it is the input itself when the chain has no stages. On failure the
  // output is null and empty and Status()/Error() tell why.
  bool ProcessBlock(const std::uint8_t* input, std::size_t input_size, ChainBlock& output);

  // The last output of stage `index`; empty when out of range or failed.
  ChainBlock GetStageOutput(std::uint32_t index) const;

  std::uint32_t StageCount() const { return static_cast<std::uint32_t>(stages_.size()); }
  std::uint32_t ProcessorFeatures() const { return features_; }
  std::uint8_t Status() const { return status_; }
  std::uint32_t Error() const { return error_; }

 private:
  void Release();
  void TakeFailure(const StageContext& context);

  std::uint32_t features_ = 0;
  std::vector<StageContext> stages_;
  std::vector<const StageTableRow*> rows_;
  std::unique_ptr<std::uint8_t[]> parameter_copy_;
  std::uint8_t status_ = 0;
  std::uint32_t error_ = 0;
};

}  // namespace pw::engine
