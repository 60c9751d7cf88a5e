// The kept endorser page settings.
#include "tagged_data/endorser_page_settings.h"

#include <vector>

namespace pw::engine::tagged_data {

namespace {
std::vector<std::uint8_t>& Kept() {
  static std::vector<std::uint8_t> settings;
  return settings;
}
}  // namespace

bool KeepEndorserPageSettings(std::span<const std::uint8_t> settings) {
  if (settings.size() > kMaxEndorserPageSettings) return false;
  // Made before the old ones go, so that running out of memory keeps them.
  std::vector<std::uint8_t> copy(settings.begin(), settings.end());
  Kept().swap(copy);
  return true;
}

std::span<const std::uint8_t> EndorserPageSettings() { return Kept(); }

std::uint16_t EndorserPageSettingsLength() { return static_cast<std::uint16_t>(Kept().size()); }

void ReleaseEndorserPageSettings() { std::vector<std::uint8_t>().swap(Kept()); }

}  // namespace pw::engine::tagged_data
