// The trace line of one triplet, as the tests compare them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "capability_store.h"

namespace pw::twainds {

std::string CapabilityName(std::uint16_t cap);
std::string TypeName(std::uint16_t item_type);
std::string ContainerName(std::uint16_t con_type);
// "SET ICAP_XRESOLUTION ONEVALUE FIX32 300" and the like.
std::string SetLine(std::uint16_t cap, const std::optional<CapabilitySet>& set);
// Everything but capability sets: names for the triplets a session sends, hex for the rest.
std::string TripletLine(std::uint32_t group, std::uint16_t data_type, std::uint16_t message);

}  // namespace pw::twainds
