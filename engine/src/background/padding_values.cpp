// The padding values: from the background raster when one is held, else from gamma table entry 220.
#include <algorithm>

#include "background/background_state.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

constexpr std::size_t kGammaEntry = 220;

bool RasterModes(std::uint8_t mode) { return mode == 2 || mode == 3 || mode == 4 || mode == 5 || mode >= 13; }

// The mean of the middle half of each channel block of one side: the edges of
// the paper path are left out. The divisor is the count of bytes summed, so a
// value stays a byte whatever the width.
PaddingValue SideValue(const std::uint8_t* side, std::size_t side_size, std::uint32_t width, std::uint32_t channels) {
  PaddingValue value{};
  const std::size_t w = width;
  for (std::uint32_t j = 0; j < channels; ++j) {
    const std::size_t begin = j * w + w / 4;
    const std::size_t end = std::min(j * w + w - w / 4, side_size);
    std::uint64_t sum = 0;
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i, ++count) sum += side[i];
    value[j] = count == 0 ? 0 : static_cast<std::uint8_t>(sum / count);
  }
  return value;
}

std::uint8_t Entry(std::size_t table) { return Engine().gamma_tables[table][kGammaEntry]; }

void FromGammaTables(const ScanParameter& user, BackgroundState& bg) {
  // Only the three colour filters address a table; anything else reads as none.
  const std::uint8_t filter = user.ColorFilter <= 3 ? user.ColorFilter : 0;
  std::uint8_t f = 0;
  std::uint8_t r = 0;
  if (filter != 0) {
    f = Entry(filter);
    r = Entry(4 + filter);
  } else {
    f = static_cast<std::uint8_t>((Entry(1) + 3 * Entry(2) + 2 * Entry(3)) / 6);
    r = static_cast<std::uint8_t>((Entry(5) + 3 * Entry(6) + 2 * Entry(7)) / 6);
  }
  const std::uint8_t mode = user.ScanMode;
  if (mode <= 1) {
    const CScanner* model = CurrentModel();
    const bool invert = model != nullptr && model->HasCapability(kCapabilityInvertPadding);
    auto level = [invert](std::uint8_t v) {
      const std::uint8_t out = v > 128 ? 0 : 0xFF;
      return static_cast<std::uint8_t>(invert ? 255 - out : out);
    };
    bg.front_padding = {level(f), 0, 0};
    bg.rear_padding = {level(r), 0, 0};
  } else if (mode == 2) {
    bg.front_padding = {f, 0, 0};
    bg.rear_padding = {r, 0, 0};
  } else if (mode == 3 || mode == 4) {
    bg.front_padding = {Entry(1), Entry(2), Entry(3)};
    bg.rear_padding = {Entry(5), Entry(6), Entry(7)};
  } else if (mode == 6) {
    bg.front_padding = {f, 128, 128};
    bg.rear_padding = {r, 128, 128};
  } else if (mode >= 7 && mode <= 11) {
    bg.front_padding = {};
    bg.rear_padding = {};
  } else {
    bg.rear_padding = bg.front_padding;
  }
}

}  // namespace

int CountPaddingValues(const ScanJobState& job) {
  BackgroundState& bg = Background();
  const ScanParameter& user = job.APScanParameter;
  if (RasterModes(user.ScanMode) && bg.front() != nullptr) {
    const std::uint32_t channels = user.ScanMode == pw5150::kScanModeGray ? 1 : 3;
    bg.front_padding = SideValue(bg.front(), bg.per_side_size, bg.cached_width, channels);
    if (user.ScanMethod == pw5150::kScanMethodFeederDuplex && bg.rear() != nullptr) {
      bg.rear_padding = SideValue(bg.rear(), bg.per_side_size, bg.cached_width, channels);
    }
    if (job.IOScanParameter.ScanMethod == pw5150::kScanMethodFeederDuplex &&
        user.ScanMethod == pw5150::kScanMethodFeederRear) {
      bg.rear_padding = bg.front_padding;
    }
  } else {
    FromGammaTables(user, bg);
  }
  return 1;
}

void ExchangePaddingValues() {
  BackgroundState& bg = Background();
  std::swap(bg.front_padding, bg.rear_padding);
}

PaddingValue FrontPaddingValue() { return Background().front_padding; }
PaddingValue RearPaddingValue() { return Background().rear_padding; }

}  // namespace pw::engine
