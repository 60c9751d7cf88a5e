// The small XML documents that cross the HAL interface: HALIDList, HAL_CLSID, Parameters, Allocate, Buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"

namespace pw::hal {

// XPaths the readers use; absent numbers read as the default the reader names.
inline constexpr const char16_t* kXPathMmfName = u"/Parameters/MMFName";
inline constexpr const char16_t* kXPathReqSize = u"/Parameters/ReqSize";
inline constexpr const char16_t* kXPathSrc = u"/Parameters/Src";
inline constexpr const char16_t* kXPathDst = u"/Parameters/Dst";
inline constexpr const char16_t* kXPathMemSize = u"/Allocate/MemSize";
inline constexpr const char16_t* kXPathBlockSize = u"/Allocate/BlockSize";

// The registry form of a CLSID: braces, upper-case hexadecimal.
std::u16string ClsidText(const com::CLSID& clsid);

// One line of 1,026 characters: the model and the ten coclass CLSIDs by index.
std::u16string HalIdListDocument();

// "<HAL_CLSID>\r\n\t" CLSID "\r\n</HAL_CLSID>", as the configuration panel writes it.
std::u16string HalClsidDocument(const com::CLSID& clsid);

// Parameters of codes 20 and 21, as the in-process HAL writes them (the name escaped as element text).
std::u16string AllocateVBufferParameters(std::u16string_view name, std::int64_t requested_size);
std::u16string ReleaseVBufferParameters(std::u16string_view name);

// The answer of code 16.
std::u16string BufferDocument(std::u16string_view name);

}  // namespace pw::hal
