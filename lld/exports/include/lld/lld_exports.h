// The low-level driver's two exports, as the HAL binds them by name from libPW5150LD.so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/bstr.h"

namespace pw::lld {

// Both answer a nonzero BOOL exactly on success; *pstrResult (Control) or, on
// failure, *pstrMetaOut (Read) receives the result document as a new BSTR.
using ControlFn = std::int32_t (*)(void* pvDevHandle, std::uint32_t dwControlCode, const char16_t* strIn,
                                   com::BSTR* pstrOut, void* pIn, std::size_t stSizeIn, void* pOut,
                                   std::size_t* pstOutBuffSize, com::BSTR* pstrResult);
using ReadFn = std::int32_t (*)(void* pvDevHandle, std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut,
                                com::BSTR* pstrMetaOut, std::uint32_t* pdwBoundary);

inline constexpr const char* kControlExport = "Control";
inline constexpr const char* kReadExport = "Read";

}  // namespace pw::lld
