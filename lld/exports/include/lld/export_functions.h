// The declarations of the two exports, for the library that defines them and for tests linked to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/export.h"

PW_EXPORT std::int32_t Control(void* pvDevHandle, std::uint32_t dwControlCode, const char16_t* strIn,
                               pw::com::BSTR* pstrOut, void* pIn, std::size_t stSizeIn, void* pOut,
                               std::size_t* pstOutBuffSize, pw::com::BSTR* pstrResult);
PW_EXPORT std::int32_t Read(void* pvDevHandle, std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut,
                            pw::com::BSTR* pstrMetaOut, std::uint32_t* pdwBoundary);
