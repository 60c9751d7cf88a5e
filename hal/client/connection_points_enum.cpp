// The connection-point enumerator.
#include "connection_points_enum.h"

#include <algorithm>

namespace pw::hal::bus {

com::HRESULT ConnectionPointsEnum::Next(com::ULONG count, com::IConnectionPoint** items, com::ULONG* fetched) {
  if (items == nullptr) return com::E_POINTER;
  // Without a count to answer in, only one point may be asked for.
  if (fetched == nullptr && count != 1) return com::E_INVALIDARG;
  com::ULONG given = 0;
  // The loop stops at `count` or at the end of the list and advances `position_` with each point,
  // so the next call carries on from there.
  for (; given < count && position_ < points_.size(); ++given, ++position_) {
    items[given] = points_[position_].Get();
    items[given]->AddRef();
  }
  if (fetched != nullptr) *fetched = given;
  return given == count ? com::S_OK : com::S_FALSE;
}

com::HRESULT ConnectionPointsEnum::Skip(com::ULONG count) {
  // The step is clamped to what is left, so `position_` never passes the end; with 3 points at
  // position 1, Skip(5) moves 2 and answers S_FALSE.
  const std::size_t skipped = std::min<std::size_t>(count, points_.size() - position_);
  position_ += skipped;
  return skipped == count ? com::S_OK : com::S_FALSE;
}

com::HRESULT ConnectionPointsEnum::Reset() {
  position_ = 0;
  return com::S_OK;
}

com::HRESULT ConnectionPointsEnum::Clone(com::IEnumConnectionPoints** copy) {
  if (copy == nullptr) return com::E_POINTER;
  *copy = com::MakeObject<ConnectionPointsEnum>(points_, position_).Detach();
  return com::S_OK;
}

}  // namespace pw::hal::bus
