// The module's pictures: the two cells of bitmap 201 and the 48 × 48 image of icon group 202.
#pragma once

#include "qppw5150/hardware_interface.h"

namespace pw::qppw5150 {

inline constexpr std::uint32_t kBitmapScanner = 201;
inline constexpr std::uint32_t kIconGroupScanner = 202;

// index 0 or 1: that 36 × 36 cell of the bitmap, white transparent; index 2:
// the icon's 48 × 48 image. E_FAIL when a resource is missing or malformed.
HRESULT MakePresentation(std::uint32_t index, IPicture** picture);

}  // namespace pw::qppw5150
