// The fixed-width Windows scalar names that COM signatures are written in.
#pragma once

#include <cstdint>
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using BYTE = std::uint8_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD = std::uint32_t;
using OLECHAR = char16_t;

}  // namespace pw::platform::com
