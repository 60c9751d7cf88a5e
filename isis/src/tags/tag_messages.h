// The tag messages PixMain answers itself before (or instead of) the zone filter.
#pragma once

#include <cstdint>
#include <string>

#include "isishost/host_record.h"

namespace pw::isis {

// Messages 784, 786, 800, 801, 802, 832 and 834.
std::int32_t HandleTagMessage(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);

// The index of a halftone or diffusion name (HALFTONE0 ... then DIFFUSION1 ...); -1 when none.
std::int32_t HalftoneIndexOf(const std::string& text);

// The default paper name of setscan.ini (located and keyed as at load).
std::string DefaultPaperName();

}  // namespace pw::isis
