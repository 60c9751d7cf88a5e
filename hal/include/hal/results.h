// The HAL's result values, two of which are positive statuses that callers compare by value.
#pragma once

#include "platform/com/hresult.h"

namespace pw::hal {

inline constexpr com::HRESULT KELHAL_S_LLD_FAILED = 12;
inline constexpr com::HRESULT KELHAL_ERROR_BUSY = 170;  // ERROR_BUSY, returned as is
inline constexpr com::HRESULT KELHAL_E_VBUFFER_EXISTS = com::HRESULT_FROM_WIN32(80);     // 0x80070050
inline constexpr com::HRESULT KELHAL_E_VBUFFER_NOT_FOUND = com::HRESULT_FROM_WIN32(2);   // 0x80070002
inline constexpr com::HRESULT KELHAL_E_NOT_LOCKED = static_cast<com::HRESULT>(0xE0010001u);
inline constexpr com::HRESULT KELHAL_E_BAD_SESSION_LEVEL = static_cast<com::HRESULT>(0xE0010007u);

}  // namespace pw::hal
