// The status and error pair a geometry stage leaves when it cannot go on.
#pragma once

#include <cstdint>

namespace pw::engine::geometry {

struct StageFault {
  std::uint32_t status = 0;
  std::uint32_t error = 0;

  explicit operator bool() const { return status != 0; }
  friend bool operator==(const StageFault&, const StageFault&) = default;
};

inline constexpr StageFault kNoFault{};
// A parameter block whose values cannot be honoured without reading or
// writing outside a line ("Parameter Check Error").
inline constexpr StageFault kParameterFault{151, 2005};
// Working memory of a stage could not be had.
inline constexpr StageFault kAllocationFault{152, 2006};
// The sensor index tables could not be had: the status alone, error left 0.
inline constexpr StageFault kTableAllocationFault{123, 0};

}  // namespace pw::engine::geometry
