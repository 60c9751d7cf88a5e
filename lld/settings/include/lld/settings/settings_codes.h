// The result codes of the settings model (a subset of the driver's error codes).
#pragma once

#include <cstdint>

namespace pw::lld::settings_codes {

inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kUnexpected = 0x8002;       // the held document is unusable or a write failed
inline constexpr std::uint32_t kInvalidXml = 0x8004;       // the incoming document cannot be read
inline constexpr std::uint32_t kXmlInvalidValue = 0x8006;  // a gamma table or matrix does not parse
inline constexpr std::uint32_t kSettingsAdjusted = 0x800C;  // accepted, a value was adjusted

}  // namespace pw::lld::settings_codes
