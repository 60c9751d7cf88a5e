// The page settings' defaults.
#include "driver/default_settings.h"

#include <utility>

namespace pw::isis {

void SetDefaultSettings(ScanSettings& settings, pw5150::ScannerAbilityEx& ability) {
  // Starts from a default-constructed ScanSettings and carries over only the five fields moved
  // below. Every other field goes back to its default.
  ScanSettings fresh;
  fresh.LanguageSection = std::move(settings.LanguageSection);
  fresh.AdvUiPath = std::move(settings.AdvUiPath);
  fresh.ErrStringPath = std::move(settings.ErrStringPath);
  fresh.GammaBuffers = std::move(settings.GammaBuffers);
  fresh.ModelKey = std::move(settings.ModelKey);
  // The three channel tones are set back to a default ChannelTone.
  fresh.Red = fresh.Green = fresh.Blue = ChannelTone{};
  // The maxima are copied from the fresh window size, so the two match.
  fresh.MaxWidth = fresh.WindowWidth;
  fresh.MaxLength = fresh.WindowLength;
  settings = std::move(fresh);
  // The ability limits are opened to 0xFFFE and OpticalRes to 300, and 0xA0 is OR-ed into
  // ScanMethod while its other bits are kept.
  ability.ADFMaxWidth = ability.ADFMaxLength = 0xFFFE;
  ability.FlatbedMaxWidth = ability.FlatbedMaxLength = 0xFFFE;
  ability.OpticalRes = 300;
  ability.ScanMethod = static_cast<std::uint16_t>(ability.ScanMethod | 0xA0);
}

}  // namespace pw::isis
