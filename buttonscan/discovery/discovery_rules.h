// What device discovery shares: the class key path, the retry rule and text comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pw::qppw5150::discovery {

inline constexpr std::string_view kClassRoot = "SYSTEM\\CurrentControlSet\\Control\\Class\\";
inline constexpr std::uint32_t kRetryPause = 500;  // ms between failed registry reads
inline constexpr int kMostPauses = 6;
// Device properties are read into 260-byte buffers: a longer one skips the device.
inline constexpr std::size_t kPropertyBuffer = 260;

std::string Lower(std::string_view text);
std::u16string Lower(std::u16string_view text);
// Whether a driver key names the still-image device class (its names get retries).
bool IsImageClassDriverKey(std::string_view driver_key);

}  // namespace pw::qppw5150::discovery
