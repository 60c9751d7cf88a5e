// RegisterTags: every tag the driver supports, with its type, default, constraints and dependents.
#pragma once

#include <cstdint>
#include <string>

#include "isishost/host_record.h"

namespace pw::isis {

// Registers everything from constraint id `first_id` on; answers the next free id.
std::uint32_t RegisterTags(HostRecord* host, std::uint32_t first_id);

// The halftone names of the tag 1280 list: "Halftone"/"Diffusion" names from
// advui.ini, the last two characters of name 1 (halftone) or of every
// diffusion name dropped when there is only one pattern of the kind.
std::string HalftoneName(std::uint32_t i, std::uint32_t halftone_count);
std::string DiffusionName(std::uint32_t j, std::uint32_t diffusion_count);

}  // namespace pw::isis
