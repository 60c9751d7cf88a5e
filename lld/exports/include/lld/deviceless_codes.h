// The control codes that need no device: device list, namespace list and schema.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/bstr_holder.h"

namespace pw::lld {

// The model's USB ids, which the device list looks for.
inline constexpr std::uint16_t kModelVendorId = 0xF0E5;
inline constexpr std::uint16_t kModelProductId = 0x5150;

// The base of the driver's four namespace URIs.
inline constexpr std::u16string_view kNamespaceBase = u"http://pw5150.lumora.invalid";

// The DeviceList document of the given paths (each in a CDATA section).
std::u16string DeviceListXml(const std::vector<std::u16string>& paths);
// The NamespaceList document.
std::u16string NamespaceListXml();

// LLD_CC_GET_DEVICE_LIST: always 0.
std::uint32_t GetDeviceList(com::BSTR* pstrOut);
// LLD_CC_GET_NAMESPACE_LIST: always 0.
std::uint32_t GetNamespaceList(com::BSTR* pstrOut);
// LLD_CC_GET_SCHEMA: 0x8005 for a string that is none of the four URIs, else
// the schema resource, 0x8002 when it is absent.
std::uint32_t GetSchema(const char16_t* strIn, com::BSTR* pstrOut);

}  // namespace pw::lld
