// The identity fields of the 128-byte NVM record that the transport reads when it opens a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw::engine {

inline constexpr std::size_t kNvmSerialOffset = 46;
inline constexpr std::size_t kNvmSerialSize = 24;
inline constexpr std::size_t kNvmFormalNameOffset = 102;
inline constexpr std::size_t kNvmFormalNameSize = 16;

// The NVM serial when it is NUL-terminated within its 24 bytes; empty otherwise.
std::string_view NvmSerial(const std::uint8_t* nvm);

// Fixed text of a device reply with its trailing blanks (and NULs) dropped.
std::string_view TrimTrailingBlanks(const char* text, std::size_t size);

}  // namespace pw::engine
