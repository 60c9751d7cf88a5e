// The engine-wide colour transfer type and its registry value.
#include "model/color_transfer_type.h"

#include <atomic>

#include "model/scanner_family.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"

namespace pw::engine {

namespace {

std::atomic<std::uint32_t> g_color_transfer_type{0};

// Picks one byte of the registry value, e.g. 0x0604 gives 4 for byte 0 but 0 for byte 1, since 6
// lies outside 1 to 5.
std::uint32_t TypeByte(std::uint32_t value, unsigned byte) {
  const std::uint32_t type = (value >> (8 * byte)) & 0xFF;
  return type >= 1 && type <= 5 ? type : 0;
}

}  // namespace

std::uint32_t ColorTransferType() { return g_color_transfer_type.load(); }

void SetColorTransferType(std::uint32_t type) { g_color_transfer_type.store(type); }

std::uint32_t ReadColorTransferType(std::uint32_t xres) {
  std::uint32_t value = 0;
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, kTransferSizeKey, registry::KEY_READ) == win::ERROR_SUCCESS) {
    // A missing key or value leaves 0, so both bytes fall back to plain colour below.
    if (key.GetDword(kColorTransferTypeValue, value) != win::ERROR_SUCCESS) value = 0;
  }
  // Only exactly 300 dpi reads byte 0; every other resolution reads byte 1.
  const std::uint32_t type = TypeByte(value, xres == 300 ? 0 : 1);
  return type == 0 ? kColorTransferPlain : type;
}

}  // namespace pw::engine
