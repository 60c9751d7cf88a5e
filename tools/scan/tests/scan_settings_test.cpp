// The window the scan client gives the engine: letter centred in the feeder, lines widened to whole groups of pixels.
#include <gtest/gtest.h>

#include "scan_settings.h"

namespace pw::scan {
namespace {

TEST(ScanSettingsWindow, LetterIsCentredInTheFeederAndWidenedToWholePixelGroups) {
  struct Case {
    ScanSource source;
    std::uint16_t dpi;
    ScanWindow window;
    int left, width, pixels;
  };
  const Case cases[] = {
      // 25/1000 inch in from the 8.55-inch guides, as the low-level driver places letter.
      {ScanSource::FeederDuplex, 200, {}, 7, 2550, 1700},
      {ScanSource::FeederDuplex, 300, {}, 7, 2552, 2552},
      {ScanSource::FeederFront, 600, {}, 7, 2550, 5100},
      // The glass has no guides: letter starts at its edge.
      {ScanSource::Flatbed, 300, {}, 0, 2552, 2552},
      // A window of the caller's stays where it was put; 2551 pixels become 2552.
      {ScanSource::FeederDuplex, 300, {30, 0, 2551, 0}, 30, 2552, 2552},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " dpi, left " << c.window.left << ", width " << c.window.width);
    ScanSettings settings(ColorMode::Color, c.dpi);
    settings.source = c.source;
    settings.window = c.window;
    const pw5150::ScanParameter p = MakeScanParameter(settings);
    EXPECT_EQ(p.Left, c.left);
    EXPECT_EQ(p.Width, c.width);
    EXPECT_EQ(p.PixelNum, c.pixels);
    EXPECT_EQ(GeometryOf(p).pixels, static_cast<std::uint32_t>(c.pixels));
  }
}

}  // namespace
}  // namespace pw::scan
