// The geometry of a window description, and the device over-scan added to it.
#include <algorithm>

#include "lld/settings/scanner_settings_cv_oem.h"

namespace pw::lld {

namespace {

// The record is packed: its fields are written by value, never through references.
std::uint16_t Low(std::int64_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
// Low and High split a count into the two 16-bit words of the packed record. Callers range-check
// the value to 32 bits before splitting it.
std::uint16_t High(std::int64_t value) { return static_cast<std::uint16_t>((value >> 16) & 0xFFFF); }

// This is the granularity a line's pixel count is rounded up to. Mode 1 uses the halftone bound
// while HTPatternNo is within HalftoneNum, and the error-diffusion bound past it. Any mode above 2
// uses the colour bound.
std::int64_t PixelBound(const pw5150::ScanParameter& scan, const pw5150::ScannerAbilityEx& ability) {
  switch (scan.ScanMode) {
    case 0:
      return ability.LineartPixelBound;
    case 1:
      return scan.HTPatternNo <= ability.HalftoneNum ? ability.HalftonePixelBound : ability.ErrorDiffusionPixelBound;
    case 2:
      return ability.GrayPixelBound;
    default:
      return ability.ColorPixelBound;
  }
}

}  // namespace

// Each flagged side's amount is taken in optical-resolution lines and rescaled to YRes. It is
// stored in the window and added to EstimateLength. The estimate is then capped so that top plus
// length stays within the length limit.
bool CScannerSettings_CV_OEM::AddDeviceOverscan(WindowDescription& window) {
  const pw5150::ScannerAbilityEx ability = GetAbility();
  const std::int64_t yres = window.ScanParameter.YRes;
  // Top and m_lLengthLimit are in thousandths of an inch: a limit of 14000 at 300 dpi gives 4200
  // lines.
  const std::int64_t maxLines = std::int64_t{m_lLengthLimit} * yres / 1000;
  const std::int64_t topLines = std::int64_t{window.ScanParameter.Top} * yres / 1000;
  std::int64_t estimate = window.EstimateLength;
  const struct {
    std::uint32_t flag;
    std::uint32_t amount;
    bool top;
  } sides[] = {{kWindowTopOverscan, m_ulTopOverscan, true}, {kWindowBottomOverscan, m_ulBottomOverscan, false}};
  for (const auto& side : sides) {
    if ((window.WindowFlags & side.flag) == 0) continue;
    if (ability.OpticalRes == 0) {
      LogError("AddDeviceOverscan failed because OpticalRes = 0");
      return false;
    }
    // Example: an amount of 60 at YRes 300 with OpticalRes 600 gives 30 lines.
    const std::int64_t n = std::int64_t{side.amount} * yres / ability.OpticalRes;
    estimate += n;
    if (!FitsUnsigned(n, 32)) return false;
    if (side.top) {
      window.TopOverscanLines = static_cast<std::uint32_t>(n);
    } else {
      window.BottomOverscanLines = static_cast<std::uint32_t>(n);
    }
    // The cap is applied after each side, so a bottom overscan cannot push the page past maxLines
    // either.
    if (topLines + estimate > maxLines) estimate = maxLines - topLines;
  }
  if (!FitsUnsigned(estimate, 32)) {
    LogError("AddDeviceOverscan failed because the page length is out of range");
    return false;
  }
  window.EstimateLength = static_cast<std::uint32_t>(estimate);
  return true;
}

// Inputs are in thousandths of an inch. The steps are: place and widen horizontally; add device or
// flatbed overscan to the length; round pixels up to the bound; compute bytes per line; convert to
// 300-dpi units. Nothing is written to scan until every value passes the range check.
bool CScannerSettings_CV_OEM::ComputeGeometry(const WindowGeometryInput& in, const pw5150::ScannerAbilityEx& ability,
                                              WindowDescription& window) {
  pw5150::ScanParameter& scan = window.ScanParameter;
  std::int64_t topLines = in.top * in.yres / 1000;
  std::int64_t estimate = in.length * in.yres / 1000;
  std::int64_t left = in.left;
  std::int64_t width = in.width;
  const std::int64_t margin = m_lOverscanMargin;

  // A zero left on a non-flatbed source with centring set means centre within limitsWidth.
  if (!in.flatbed && in.left == 0 && in.centre) left = (in.limitsWidth - width) / 2;
  if ((window.WindowFlags & kWindowLeftOverscan) != 0) {
    const std::int64_t right = left + width;
    // The right edge is kept when the margin would cross zero. With left 100, margin 200 and width
    // 8000, the result is left 0 and width 8100.
    left -= margin;
    if (left < 0) {
      left = 0;
      width = right;
    } else {
      width += margin;
    }
  }
  if ((window.WindowFlags & kWindowWidthOverscan) != 0) {
    // The widened right edge is clamped to limitsWidth.
    width = std::min(left + width + margin, in.limitsWidth) - left;
  }

  if (!in.flatbed) {
    if ((ability.DriverFunctionSupport2 & 0x80) != 0) {
      // EstimateLength is stored first because AddDeviceOverscan reads and rewrites it from the
      // window.
      if (!FitsUnsigned(estimate, 32)) return false;
      window.EstimateLength = static_cast<std::uint32_t>(estimate);
      if (!AddDeviceOverscan(window)) return false;
      estimate = window.EstimateLength;
    }
  } else {
    const std::int64_t marginLines = margin * in.yres / 1000;
    // FlatbedMaxLength is in 300-dpi units, taken to thousandths and then to lines. For example,
    // 3300 gives 11000, which is 2200 lines at 200 dpi.
    const std::int64_t flatbedLines = std::int64_t{ability.FlatbedMaxLength} * 1000 / 300 * in.yres / 1000;
    if ((window.WindowFlags & kWindowTopOverscan) != 0) {
      const std::int64_t bottom = topLines + estimate;
      topLines -= marginLines;
      if (topLines < 0) {
        topLines = 0;
        estimate = bottom;
      } else {
        estimate += marginLines;
      }
    }
    if ((window.WindowFlags & kWindowBottomOverscan) != 0) {
      estimate = std::min(topLines + estimate + marginLines, flatbedLines) - topLines;
    }
    // The flatbed margin has now been applied, so the overscan flags are cleared from the window.
    window.WindowFlags &= ~kWindowOverscanBits;
  }

  std::int64_t pixels = width * in.xres / 1000;
  const std::int64_t bound = PixelBound(scan, ability);
  // Example: 2501 pixels with a bound of 8 gives 2504.
  if (bound > 1) pixels = (pixels + bound - 1) / bound * bound;
  std::int64_t bytes;
  // Modes 0 and 1 pack one bit per pixel, mode 2 takes one byte, and colour takes three.
  if (scan.ScanMode <= 1) {
    bytes = (pixels + 7) / 8;
  } else if (scan.ScanMode == 2) {
    bytes = pixels;
  } else {
    bytes = 3 * pixels;
  }
  // Left passes through whole pixels first, so it lands on a pixel edge. Left 1000 at 300 dpi
  // gives 300 pixels and then 300.
  const std::int64_t left300 = left * in.xres / 1000 * 300 / in.xres;
  const std::int64_t top300 = topLines * 300 / in.yres;
  const std::int64_t width300 = pixels * 300 / in.xres;
  const std::int64_t length300 = estimate * 300 / in.yres;

  // Every value must come out as a field of the engine's record can carry it.
  if (!FitsUnsigned(left300, 16) || !FitsUnsigned(top300, 16) || !FitsUnsigned(width300, 16) ||
      !FitsUnsigned(pixels, 16) || !FitsUnsigned(length300, 32) || !FitsUnsigned(estimate, 32) ||
      !FitsUnsigned(bytes, 32)) {
    LogError("ConvertXmlToSettings failed because the window is out of range");
    return false;
  }
  scan.Left = static_cast<std::uint16_t>(left300);
  scan.Top = static_cast<std::uint16_t>(top300);
  scan.Width = static_cast<std::uint16_t>(width300);
  scan.PixelNum = static_cast<std::uint16_t>(pixels);
  scan.Length = Low(length300);
  scan.HiWordLength = High(length300);
  scan.LineNum = Low(estimate);
  scan.HiWordLineNum = High(estimate);
  window.EstimateLength = static_cast<std::uint32_t>(estimate);
  window.BytesPerLine = static_cast<std::uint32_t>(bytes);
  return true;
}

}  // namespace pw::lld
