// ResetScanner as callers bind it: the device reset export.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace pw5150 {

// The argument is not read.
using ResetScannerFn = int(PW_STDCALL*)(std::uint32_t unused);

}  // namespace pw5150
