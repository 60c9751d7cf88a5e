// The alternative interface's page parameters.
#include "engine/device_parameter.h"

#include <algorithm>
#include <cstring>

#include "page/set_parameter.h"
#include "state/driver_state.h"
#include "state/status_codes.h"

namespace pw::isis {
namespace {

// Fewest scan pixels or lines accepted; smaller areas answer kPageAreaTooSmall.
constexpr std::uint32_t kMinimumScan = 56;

// Converts a 300 dpi size to dpi, rounded to nearest: 2550 at 200 dpi gives 1700.
std::uint32_t Scaled(std::uint32_t size, std::uint32_t dpi) {
  return static_cast<std::uint32_t>(static_cast<double>(size) * dpi / 300.0 + 0.5);
}

// Resets tone controls to neutral for the one-bit kinds; contrast is set only for kind 0.
void NeutralTone(ScanSettings& s, bool line_art) {
  if (line_art) s.MasterContrast = s.Red.Contrast = s.Green.Contrast = s.Blue.Contrast = 100;
  s.SharpenMode = 0;
  s.DescreenMode = 0;
  s.MasterHighlight = s.Red.Highlight = s.Green.Highlight = s.Blue.Highlight = 255;
  s.MasterShadow = s.Red.Shadow = s.Green.Shadow = s.Blue.Shadow = 0;
  s.MasterGamma = s.Red.Gamma = s.Green.Gamma = s.Blue.Gamma = 100;
}

}  // namespace

// Fills r from scratch, clamping s's window and writing the derived sizes and geometry back into
// s.
std::int32_t SetDeviceParameter(ScanSettings& s, const CvAbilityRecord& a, DeviceParameter& r) {
  std::memset(&r, 0, sizeof r);
  r.Version = 200;
  r.Size = sizeof r;
  r.BaseRes = 300;
  r.Byte73 = 128;

  // The window inside the source's maxima.
  std::uint32_t max_width = a.ADFMaxWidth, max_length = a.ADFMaxLength;
  // Source 2 uses flatbed maxima, 3 and 4 transparency, any other the ADF.
  if (s.ScanSource == 2) {
    max_width = a.FlatbedMaxWidth;
    max_length = a.FlatbedMaxLength;
  } else if (s.ScanSource == 3 || s.ScanSource == 4) {
    max_width = a.TransparencyMaxWidth;
    max_length = a.TransparencyMaxLength;
  }
  s.WindowWidth = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowWidth, max_width));
  s.WindowLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowLength, max_length));
  // Width and length are clamped first so these limits never go below zero; e.g. width 2600 on an
  // ADF maximum of 2550 becomes 2550 and left is forced to 0.
  s.WindowLeft = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowLeft, max_width - s.WindowWidth));
  s.WindowTop = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowTop, max_length - s.WindowLength));
  s.PixelPerLine = Scaled(s.WindowWidth, s.XRes);
  s.ScanLine = Scaled(s.WindowLength, s.YRes);

  // Kept because cases 3, 5 and 7 rewrite s.ImageType.
  const std::uint8_t host_kind = s.ImageType;
  std::uint32_t bound = 8;
  switch (host_kind) {
    case 0:
    case 1:
      NeutralTone(s, host_kind == 0);
      bound = host_kind == 0 ? a.LineartPixelBound : a.HalftonePixelBound;
      break;
    case 2: bound = a.GrayPixelBound; break;
    case 3: s.ImageType = 4; bound = a.ColorPixelBound; break;
    case 5: s.ImageType = 6; bound = a.Gray4PixelBound; break;
    case 7: s.ImageType = 8; bound = 8; break;
    default: break;
  }
  // A bound below 8, a zero in the record included, becomes 8.
  bound = std::max<std::uint32_t>(bound, 8);

  PageGeometry& g = s.Geometry;
  // Output pixels round down to the bound and lines to a multiple of 8; e.g. 1701 pixels with
  // bound 32 give 1696.
  g.OutPixels = s.PixelPerLine / bound * bound;
  g.OutLines = s.ScanLine / 8 * 8;
  // Scanning starts at the optical resolution; a zero OpticalRes counts as 300.
  const std::uint32_t resolution = a.OpticalRes != 0 ? a.OpticalRes : 300;
  r.XRes = r.YRes = static_cast<std::uint16_t>(resolution);
  g.ScanPixels = Scaled(s.WindowWidth, resolution) / bound * bound;
  g.ScanLinesLeft = Scaled(s.WindowLength, resolution);
  // The engine scans no more than the request needs.
  if (g.OutPixels < g.ScanPixels) {
    g.ScanPixels = g.OutPixels;
    r.XRes = s.XRes;
  }
  if (g.OutLines < g.ScanLinesLeft) {
    g.ScanLinesLeft = g.OutLines;
    r.YRes = s.YRes;
  }
  // Only gray, colour and the one-bit kinds set bytes per line and bits; other kinds leave r's
  // bits and mode at zero.
  switch (host_kind) {
    case 2:
      g.ScanBytesPerLine = g.OutBytesPerLine = g.ScanPixels;
      s.OutputBits = 8;
      r.BitsPerPixel = 8;
      r.ScanMode = 2;
      break;
    case 3:
      g.ScanBytesPerLine = g.OutBytesPerLine = 3 * g.ScanPixels;
      s.OutputBits = 24;
      r.BitsPerPixel = 24;
      r.ScanMode = 4;
      break;
    case 0:
    case 1:
      g.ScanPixels = g.ScanPixels / bound * bound;
      g.OutPixels = g.OutPixels / bound * bound;
      // One-bit lines pack 8 pixels a byte; e.g. 1696 pixels give 212 bytes.
      g.ScanBytesPerLine = g.OutBytesPerLine = g.ScanPixels / 8;
      s.OutputBits = 1;
      r.BitsPerPixel = 1;
      r.ScanMode = host_kind;
      break;
    default:
      break;
  }
  r.PixelNum = g.ScanPixels;
  r.LineNum = g.ScanLinesLeft;
  r.BytesPerLine = g.ScanBytesPerLine;
  // Checked after r carries the sizes, so a refused area still leaves them filled.
  if (g.ScanPixels < kMinimumScan || g.ScanLinesLeft < kMinimumScan) return kPageAreaTooSmall;
  r.Invert = 0;
  r.Left = s.WindowLeft;
  r.Top = s.WindowTop;
  const DriverState& state = State();
  // A nonzero shift moves the window edges through ShiftedEdge, within the source maxima.
  if (state.ShiftX != 0 || state.ShiftY != 0) {
    r.Left = ShiftedEdge(s.WindowLeft, state.ShiftX, s.WindowWidth, max_width);
    r.Top = ShiftedEdge(s.WindowTop, state.ShiftY, s.WindowLength, max_length);
  }
  r.Width = s.WindowWidth;
  r.Length = s.WindowLength;
  r.ColorFilter = s.ColorFilter;
  s.Functions |= 0x600;
  return kPageOk;
}

}  // namespace pw::isis
