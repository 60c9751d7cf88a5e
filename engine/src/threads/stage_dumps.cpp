// Writes each image-process stage's output to its own dump file; a dump never stops the job.
#include "threads/stage_dumps.h"

#include <cstdio>

#include "debug_log/debug_log.h"
#include "imaging/chain/image_process_chain.h"

namespace pw::engine {

namespace {

constexpr std::uint32_t kStageDumpLevel = 3;

}  // namespace

void StageDumps::Start(const ImageProcessChain& chain, int page) {
  names_.clear();
  if (DebugLevel() < kStageDumpLevel) return;
  for (std::uint32_t stage = 0; stage < chain.StageCount(); ++stage) {
    char name[40];
    std::snprintf(name, sizeof name, pattern_, static_cast<int>(stage), page);
    names_.emplace_back(name);
    DeleteDumpFile(names_.back());
  }
}

void StageDumps::Append(const ImageProcessChain& chain) {
  if (DebugLevel() < kStageDumpLevel) return;
  for (std::uint32_t stage = 0; stage < names_.size(); ++stage) {
    const ChainBlock output = chain.GetStageOutput(stage);
    if (output.data != nullptr && output.size > 0) AppendDumpFile(names_[stage], output.data, output.size);
  }
}

}  // namespace pw::engine
