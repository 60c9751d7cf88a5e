// The low-level driver's result codes (0 success) and the texts of its own codes.
#pragma once

#include <cstdint>

namespace pw::lld {

inline constexpr std::uint32_t LLD_OK = 0;
inline constexpr std::uint32_t LLD_E_JAMMED = 2;
inline constexpr std::uint32_t LLD_E_ADF_CABLE = 75;
inline constexpr std::uint32_t LLD_E_CANNOT_CONNECT = 0x8000;
inline constexpr std::uint32_t LLD_E_NO_RESPONSE = 0x8001;
inline constexpr std::uint32_t LLD_E_UNEXPECTED = 0x8002;
inline constexpr std::uint32_t LLD_E_INVALID_HANDLE = 0x8003;
inline constexpr std::uint32_t LLD_E_INVALID_XML = 0x8004;
inline constexpr std::uint32_t LLD_E_INVALID_PARAMETER = 0x8005;
inline constexpr std::uint32_t LLD_E_XML_INVALID_VALUE = 0x8006;
inline constexpr std::uint32_t LLD_E_WRONG_SEQUENCE = 0x8007;
inline constexpr std::uint32_t LLD_E_IN_USE = 0x8008;
inline constexpr std::uint32_t LLD_E_OUT_OF_MEMORY = 0x8009;
inline constexpr std::uint32_t LLD_E_NOT_IMPLEMENTED = 0x800A;
inline constexpr std::uint32_t LLD_E_LAMP_WARMING = 0x800B;
inline constexpr std::uint32_t LLD_S_SETTINGS_ADJUSTED = 0x800C;

// Mapped engine codes that the driver's own code paths set directly.
inline constexpr std::uint32_t LLD_E_WRONG_PARAMETER = 15;

// The text of one of the driver's own codes (2, 75, 0x8000..0x800C); null for
// any other code, whose text comes from the engine-error table or is unknown.
const char* OwnErrorDescription(std::uint32_t code);

}  // namespace pw::lld
