// The 4231-byte network block: its fields, their limits and the secrets it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lld/settings/device_data.h"

namespace pw::lld {

// A text field of the block: where it lies and how many characters fit.
struct NetworkTextField {
  std::size_t offset;
  std::size_t width;  // bytes, the terminating NUL included
};

namespace network {
inline constexpr std::size_t kConnectionFlag = 0;
inline constexpr NetworkTextField kDeviceName{1, 14};
inline constexpr std::size_t kLanMac = 15;
inline constexpr std::size_t kLanDhcp = 21;
inline constexpr NetworkTextField kLanIp{22, 16};
inline constexpr NetworkTextField kLanMask{38, 16};
inline constexpr NetworkTextField kLanGateway{54, 16};
inline constexpr NetworkTextField kAdminPass{70, 32};
inline constexpr std::size_t kWifiMac = 102;
inline constexpr std::size_t kWifiDhcp = 108;
inline constexpr NetworkTextField kWifiIp{109, 16};
inline constexpr NetworkTextField kWifiMask{125, 16};
inline constexpr NetworkTextField kWifiGateway{141, 16};
inline constexpr NetworkTextField kWifiSsid{157, 33};
inline constexpr std::size_t kWifiAuthentication = 194;
inline constexpr std::size_t kWifiEncryption = 198;
inline constexpr std::size_t kWifiKeyIndex = 202;
inline constexpr NetworkTextField kWifiKey{206, 64};
inline constexpr NetworkTextField kHotSpotSsid{302, 33};
inline constexpr std::size_t kHotSpotAuthentication = 335;
inline constexpr std::size_t kHotSpotEncryption = 339;
inline constexpr std::size_t kHotSpotKeyIndex = 343;
inline constexpr NetworkTextField kHotSpotKey{347, 64};
inline constexpr std::size_t kListCount = 411;
inline constexpr std::size_t kListEntries = 419;
inline constexpr std::size_t kListEntrySize = 106;
inline constexpr std::size_t kEntrySsid = 0;
inline constexpr std::size_t kEntryCapability = 53;
}  // namespace network

// The text of a field, read within the field whether or not the scanner ended it with a NUL.
std::string NetworkText(const NetworkBlock& block, NetworkTextField field);
std::uint32_t NetworkNumber(const NetworkBlock& block, std::size_t offset);
void SetNetworkNumber(NetworkBlock& block, std::size_t offset, std::uint32_t value);

// The list entries that lie whole inside the block (at most 35 of a count of
// 1 to 36); none for another count.
std::size_t WholeListEntries(const NetworkBlock& block);

// The secrets the block holds (the administrator password and both security keys).
std::vector<std::string> NetworkSecrets(const NetworkBlock& block);

}  // namespace pw::lld
