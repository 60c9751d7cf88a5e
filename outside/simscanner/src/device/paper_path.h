// The paper of the simulated PW5150: the feeder's stack, the document on the glass, the cover.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "simscanner/sheet.h"

namespace pw::simscanner {

struct LoadedSheet {
  std::uint32_t id = 0;  // the sheet number that the page tags carry
  SheetSpec spec;
};

class PaperPath {
 public:
  // Puts sheets on the feeder stack (under those already there); returns their numbers.
  std::vector<std::uint32_t> Load(const std::vector<SheetSpec>& sheets);
  void ClearFeeder() { feeder_.clear(); }
  std::uint32_t SetFlatbed(const SheetSpec& sheet);
  void ClearFlatbed() { flatbed_.reset(); }

  bool HasPaper() const { return !feeder_.empty(); }
  std::size_t FeederCount() const { return feeder_.size(); }
  // Takes the top sheet into the paper path.
  std::optional<LoadedSheet> Pick();
  // Returns a sheet the rollers could not take to the top of the stack.
  void PutBack(const LoadedSheet& sheet) { feeder_.push_front(sheet); }
  const std::optional<LoadedSheet>& Flatbed() const { return flatbed_; }

  bool cover_open = false;
  std::optional<std::uint32_t> jammed_sheet;  // stays until cleared by hand

 private:
  std::deque<LoadedSheet> feeder_;
  std::optional<LoadedSheet> flatbed_;
  std::uint32_t next_id_ = 1;
};

}  // namespace pw::simscanner
