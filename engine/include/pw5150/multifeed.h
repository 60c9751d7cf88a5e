// The multifeed exports as callers bind them: ultrasonic concern areas and the intelligent-multifeed data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

// The device copies positions with an 8-bit counter of two per area.
inline constexpr std::uint16_t kMaxConcernAreaItems = 127;

// Host order. A caller fills Index, ItemCount and 2 x ItemCount positions and
// may allocate only that much (4 + 8 x ItemCount bytes).
#pragma pack(push, 1)
struct UltraSonicConcernArea {
  std::uint16_t Index;
  std::uint16_t ItemCount;
  std::uint32_t AreaPosition[2 * kMaxConcernAreaItems];
};
#pragma pack(pop)
static_assert(offsetof(UltraSonicConcernArea, ItemCount) == 2);
static_assert(offsetof(UltraSonicConcernArea, AreaPosition) == 4);
static_assert(sizeof(UltraSonicConcernArea) == 4 + 8 * kMaxConcernAreaItems);

// ManageIntelligentMultiFeedData modes.
inline constexpr std::uint8_t kMultiFeedDataRead = 0;
inline constexpr std::uint8_t kMultiFeedDataWrite = 1;

}  // namespace pw5150

// Stored for the next scan; 0 with 151/2005 when the unit has no concern areas,
// the index has no slot or the count is above kMaxConcernAreaItems.
PW5150_API int PW5150_CALL SendUltraSonicConcernArea(const pw5150::UltraSonicConcernArea* area);
// The three below answer 1 even when the device refused: the status pair tells.
PW5150_API int PW5150_CALL ResetIntelligentMultiFeedData();
// Mode 0 reads `size` bytes (the first 32-bit value in host order), mode 1 sends
// them (the first value given in host order); the caller's buffer is read-only for mode 1.
PW5150_API int PW5150_CALL ManageIntelligentMultiFeedData(std::uint8_t mode, std::uint32_t size, void* data);
PW5150_API int PW5150_CALL SaveIntelligentMultiFeedState();

namespace pw5150 {

using SendUltraSonicConcernAreaFn = decltype(&::SendUltraSonicConcernArea);
using ResetIntelligentMultiFeedDataFn = decltype(&::ResetIntelligentMultiFeedData);
using ManageIntelligentMultiFeedDataFn = decltype(&::ManageIntelligentMultiFeedData);
using SaveIntelligentMultiFeedStateFn = decltype(&::SaveIntelligentMultiFeedState);

}  // namespace pw5150
