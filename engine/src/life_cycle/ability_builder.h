// Filling ScannerAbilityEx and ScannerAbility from a scanner's INQUIRY data.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "model/inquiry_view.h"
#include "pw5150/ability.h"

namespace pw::engine {

// What the records are built from besides the INQUIRY bytes.
struct AbilityInputs {
  // The model object's answer for a capability number.
  std::function<bool(std::uint32_t)> has_capability;
  std::uint8_t accessory_status = 0;  // byte 0 of AccessoryStatus
  std::uint8_t concern_area_count = 0;
};

// `inquiry` holds kInquiryCacheSize bytes; the Ex build may change byte 53 of it
// (the device withdraws that value when byte 94 bit 7 says so), so pass a copy.
void BuildScannerAbilityEx(std::uint8_t* inquiry, const AbilityInputs& inputs, pw5150::ScannerAbilityEx& record);
void BuildScannerAbility(const std::uint8_t* inquiry, const AbilityInputs& inputs, pw5150::ScannerAbility& record);

// The NVM formal name in place of the INQUIRY model name: up to 20 characters in
// the Ex record, up to 8 in the short one (which then carries no NUL). An empty
// name changes nothing.
void ApplyFormalName(std::string_view name, pw5150::ScannerAbilityEx& record);
void ApplyFormalName(std::string_view name, pw5150::ScannerAbility& record);

}  // namespace pw::engine
