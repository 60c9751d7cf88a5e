// The feeder stack and the flatbed document.
#include "device/paper_path.h"

namespace pw::simscanner {

// Each sheet takes the next number cut to 16 bits, so after 0xFFFF the numbers wrap to 0. New
// sheets go to the back of the deque, under those already stacked, since Pick takes from the
// front.
std::vector<std::uint32_t> PaperPath::Load(const std::vector<SheetSpec>& sheets) {
  std::vector<std::uint32_t> ids;
  for (const SheetSpec& spec : sheets) {
    const std::uint32_t id = next_id_++ & 0xFFFF;  // page tags carry 16 bits
    feeder_.push_back({id, spec});
    ids.push_back(id);
  }
  return ids;
}

// Draws from the same counter as Load, so flatbed and feeder numbers only meet after a wrap.
// Replaces any sheet already on the glass.
std::uint32_t PaperPath::SetFlatbed(const SheetSpec& sheet) {
  const std::uint32_t id = next_id_++ & 0xFFFF;
  flatbed_ = LoadedSheet{id, sheet};
  return id;
}

// Empty feeder gives nullopt. The sheet leaves the stack here; PutBack puts it back on top.
std::optional<LoadedSheet> PaperPath::Pick() {
  if (feeder_.empty()) return std::nullopt;
  LoadedSheet sheet = feeder_.front();
  feeder_.pop_front();
  return sheet;
}

}  // namespace pw::simscanner
