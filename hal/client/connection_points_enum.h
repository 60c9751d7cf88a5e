// An enumerator over a fixed list of connection points, as IConnectionPointContainer::EnumConnectionPoints hands out.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace pw::hal::bus {

class ConnectionPointsEnum final : public com::ComObject<com::IEnumConnectionPoints> {
 public:
  explicit ConnectionPointsEnum(std::vector<com::ComPtr<com::IConnectionPoint>> points, std::size_t position = 0)
      : points_(std::move(points)), position_(position) {}

  // S_FALSE when fewer than `count` were left; each point handed out carries a reference.
  com::HRESULT Next(com::ULONG count, com::IConnectionPoint** items, com::ULONG* fetched) override;
  com::HRESULT Skip(com::ULONG count) override;
  com::HRESULT Reset() override;
  com::HRESULT Clone(com::IEnumConnectionPoints** copy) override;

 private:
  const std::vector<com::ComPtr<com::IConnectionPoint>> points_;
  std::size_t position_;
};

}  // namespace pw::hal::bus
