// The GeneralOperation export.
#pragma once

#include <cstdint>

#include "platform/export.h"

extern "C" {
// Exported with C linkage and the PW_STDCALL convention, which keeps the symbol name unmangled for
// callers.
int PW_STDCALL GeneralOperation(std::uint8_t operation, std::uint16_t tag, std::uint32_t data_type,
                                std::uint16_t count, void* data);
}
