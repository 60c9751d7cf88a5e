// The date-format slots and the date modes each accepts.
#include "optional_hardware/date_format_check.h"

#include <array>
#include <initializer_list>

namespace pw::engine {

namespace {

constexpr std::size_t kSlots = 8;
constexpr std::uint8_t kNeedsGraphic = 0x01;
constexpr std::uint8_t kNeedsTexts = 0x02;
constexpr std::uint8_t kRefusesNoDate = 0x08;

constexpr std::uint32_t Modes(std::initializer_list<int> modes) {
  std::uint32_t mask = 0;
  for (int m : modes) mask |= 1u << m;
  return mask;
}

constexpr std::uint32_t kAnyMode = 0xFFFFFFFF;

// Bit m: the slot accepts date mode m.
constexpr std::array<std::uint32_t, kSlots> kAccepted = {
    Modes({1, 3, 4, 6}), Modes({2, 3, 5, 6}), Modes({3, 6}), Modes({4, 6}), Modes({5, 6}), Modes({6}),
    kAnyMode, kAnyMode};

}  // namespace

bool DateModeSuitsFormats(std::span<const std::uint8_t> formats, const pw5150::ImprinterParameter& p) {
  std::array<bool, kSlots> marked{};
  for (const std::uint8_t entry : formats) {
    if ((entry & kNeedsGraphic) && !p.GraphicEnable) continue;
    if ((entry & kNeedsTexts) && !p.TextEnable) continue;
    if (p.DateMode) {
      // Slots 8..15 name no date format the imprinter has: they constrain nothing.
      const std::size_t slot = entry >> 4;
      if (slot < kSlots) marked[slot] = true;
    } else if (entry & kRefusesNoDate) {
      return false;
    }
  }
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (!marked[slot] || kAccepted[slot] == kAnyMode) continue;
    if (p.DateMode >= 32 || !(kAccepted[slot] & (1u << p.DateMode))) return false;
  }
  return true;
}

}  // namespace pw::engine
