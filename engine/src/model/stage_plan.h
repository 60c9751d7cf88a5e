// StagePlan: one stage list of the model, a fixed array of {stage id, parameter block}.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/chain/stage_list.h"

namespace pw::engine {

// No plan of this family needs more than five stages.
inline constexpr std::size_t kStagePlanCapacity = 8;

class StagePlan {
 public:
  void Clear() { count_ = 0; }
  // `block` must outlive the plan's use; a plan never grows past its capacity.
  void Add(std::uint32_t id, const void* block) {
    if (count_ < entries_.size()) entries_[count_++] = StageListEntry{id, block};
  }
  bool empty() const { return count_ == 0; }
  std::uint32_t count() const { return count_; }
  const StageListEntry* entries() const { return entries_.data(); }

 private:
  std::array<StageListEntry, kStagePlanCapacity> entries_{};
  std::uint32_t count_ = 0;
};

}  // namespace pw::engine
