// The network block's fields read within their bounds, and the secrets it holds.
#include "lld/settings/network_block.h"

#include <cstring>

namespace pw::lld {

// Copies the field's bytes up to its width or up to the first NUL, whichever comes first, so a
// field filled to its full width with no terminator still yields every byte. For example, width 4
// holding "ab\0x" gives "ab", and width 4 holding "abcd" gives "abcd".
std::string NetworkText(const NetworkBlock& block, NetworkTextField field) {
  const char* begin = reinterpret_cast<const char*>(block.data() + field.offset);
  std::size_t length = 0;
  while (length < field.width && begin[length] != '\0') ++length;
  return std::string(begin, length);
}

// Reads four bytes at the offset in host byte order. memcpy is used so the offset need not be
// aligned for a uint32.
std::uint32_t NetworkNumber(const NetworkBlock& block, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

void SetNetworkNumber(NetworkBlock& block, std::size_t offset, std::uint32_t value) {
  std::memcpy(block.data() + offset, &value, sizeof value);
}

// A stored count is accepted only from 1 to 36; any other value gives 0 entries. The result is
// then capped by how many whole entries of kListEntrySize fit after kListEntries. For example, a
// count of 5 where only 3 entries fit gives 3.
std::size_t WholeListEntries(const NetworkBlock& block) {
  const std::uint32_t count = NetworkNumber(block, network::kListCount);
  if (count < 1 || count > 36) return 0;
  const std::size_t fit = (block.size() - network::kListEntries) / network::kListEntrySize;
  return std::min<std::size_t>(count, fit);
}

// Collects the admin password, the Wi-Fi key and the hot-spot key, in that order, leaving out any
// that read as empty.
std::vector<std::string> NetworkSecrets(const NetworkBlock& block) {
  std::vector<std::string> secrets;
  for (const NetworkTextField field : {network::kAdminPass, network::kWifiKey, network::kHotSpotKey}) {
    std::string text = NetworkText(block, field);
    if (!text.empty()) secrets.push_back(std::move(text));
  }
  return secrets;
}

}  // namespace pw::lld
