// What one batch scan asks of the scanner, and the ScanParameter and page geometry that follow from it.
#include "scan_settings.h"

#include <cstring>

namespace pw::scan {

namespace {

// Letter, in the 1/300 inch the record counts lengths in.
constexpr std::uint32_t kLetterWidth = 2550;
constexpr std::uint32_t kLetterLength = 3300;
// Letter and the feeder's guides in 1/1000 inch: the low-level driver centres
// a feeder page between the guides in these units, and so do we, so that a page
// lies where it does on every path.
constexpr std::uint32_t kLetterWidthMils = 8500;
constexpr std::uint32_t kFeederWidthMils = 8550;
// The scanner takes colour and grey lines in multiples of 4 pixels; a line is
// widened to the next multiple, as the low-level driver widens it, so that the
// whole width of the paper is scanned.
constexpr std::uint32_t kPixelMultiple = 4;

// ScanMode, ScanMethod and the nominal exposure of the record.
constexpr std::uint8_t kModeGray = 2;
constexpr std::uint8_t kModeColor = 4;
constexpr std::uint8_t kModeJpegColor = 7;
constexpr std::uint8_t kJpegAnnexKTables = 0x80;  // the engine sends the tables of T.81 Annex K
constexpr std::uint8_t kMethodFlatbed = 0;
constexpr std::uint8_t kMethodFeederFront = 1;
constexpr std::uint8_t kMethodFeederDuplex = 4;
constexpr std::uint16_t kNominal = 100;

}  // namespace

pw5150::ScanParameter MakeScanParameter(const ScanSettings& settings) {
  pw5150::ScanParameter p;
  std::memset(&p, 0, sizeof p);
  const std::uint32_t length = settings.window.length != 0 ? settings.window.length : kLetterLength;
  const std::uint32_t dpi = settings.dpi;
  std::uint32_t pixels = dpi * (settings.window.width != 0 ? settings.window.width : kLetterWidth) / 300;
  std::uint32_t left = settings.window.left;
  if (settings.window.width == 0 && settings.window.left == 0 && settings.source != ScanSource::Flatbed) {
    // Letter in the feeder: centred between the guides, its left edge taken to
    // whole pixels before it goes back to 1/300 inch.
    pixels = dpi * kLetterWidthMils / 1000;
    left = (kFeederWidthMils - kLetterWidthMils) / 2 * dpi / 1000 * 300 / dpi;
  }
  pixels = (pixels + kPixelMultiple - 1) / kPixelMultiple * kPixelMultiple;
  p.Left = static_cast<std::uint16_t>(left);
  p.Top = static_cast<std::uint16_t>(settings.window.top);
  p.Width = static_cast<std::uint16_t>(pixels * 300 / dpi);
  p.Length = static_cast<std::uint16_t>(length);
  p.PixelNum = static_cast<std::uint16_t>(pixels);
  const std::uint32_t lines = settings.dpi * length / 300;
  p.LineNum = static_cast<std::uint16_t>(lines & 0xFFFF);
  p.HiWordLineNum = static_cast<std::uint16_t>(lines >> 16);
  p.ScanMode = settings.mode == ColorMode::Color ? kModeColor : kModeGray;
  p.BitPerPixel = settings.mode == ColorMode::Color ? 24 : 8;
  if (settings.mode == ColorMode::Jpeg) {
    p.ScanMode = kModeJpegColor;
    p.BitPerPixel = 24;
    p.CompressionArgument = kJpegAnnexKTables;
  }
  p.ScanMethod = settings.source == ScanSource::Flatbed       ? kMethodFlatbed
                 : settings.source == ScanSource::FeederFront ? kMethodFeederFront
                                                              : kMethodFeederDuplex;
  p.Highlight = 255;
  p.RExposure = p.GExposure = p.BExposure = kNominal;
  p.RGain = p.GGain = p.BGain = kNominal;
  p.XRes = p.YRes = settings.dpi;
  p.wPaperLength = static_cast<std::uint16_t>(length);
  p.EnableBatchScan = settings.source == ScanSource::Flatbed ? 0 : 1;
  return p;
}

PageGeometry GeometryOf(const pw5150::ScanParameter& parameter) {
  PageGeometry g;
  g.pixels = parameter.PixelNum;
  g.lines = static_cast<std::uint32_t>(parameter.HiWordLineNum) << 16 | parameter.LineNum;
  g.bytes_per_pixel = parameter.BitPerPixel / 8;
  return g;
}

}  // namespace pw::scan
