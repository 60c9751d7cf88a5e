// The page's scan parameters: window, resolution choice, scan kind and line sizes.
#include "page/set_parameter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/ini_files.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "state/status_codes.h"
#include "support/util/c_locale.h"

namespace pw::isis {
namespace {

// Pages of at most 0xFFFF scan lines need at least this many lines and scan pixels; SetParameter
// rejects smaller ones as too small.
constexpr std::uint32_t kMinimumScan = 56;

// Compares only the first `count` characters, so a shorter prefix also matches longer model names:
// "CV345" with 5 matches "CV345C" too.
bool ModelIs(const pw5150::ScannerAbilityEx& a, const char* prefix, std::size_t count) {
  return std::strncmp(a.Model, prefix, count) == 0;
}

// size x dpi / 300, rounded to the nearest whole: size 100 at 200 dpi gives (40000 + 300) / 600 =
// 67, where 66.67 was exact.
std::uint32_t Rounded(std::uint64_t size, std::uint32_t dpi) {
  return static_cast<std::uint32_t>((size * dpi * 2 + 300) / 600);  // add 0.5 and truncate
}

std::uint32_t Down(std::uint32_t value, std::uint32_t multiple) { return value / multiple * multiple; }

// The last digit of an advui.ini level key, or `current` when it ends otherwise.
std::uint8_t LevelFromIni(const char* key, std::uint32_t number, std::uint8_t current) {
  // The key is the prefix with the number appended, e.g. "SHARPEN2"; a missing key reads as empty
  // and keeps `current`.
  const std::string text = AdvUiString(support::FormatStringC("%s%u", key, number), "", 30);
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.back()))) {
    return static_cast<std::uint8_t>(text.back() - '0');
  }
  return current;
}

void SetBounds(pw5150::ScannerAbilityEx& a, std::uint8_t lineart, std::uint8_t halftone, std::uint8_t grey,
               std::uint8_t colour) {
  a.LineartPixelBound = lineart;
  a.HalftonePixelBound = halftone;
  a.GrayPixelBound = grey;
  a.ColorPixelBound = colour;
}

std::uint32_t BoundOfKind(std::uint8_t kind, const pw5150::ScannerAbilityEx& a) {
  switch (kind) {
    case 0: return a.LineartPixelBound;
    case 1: return a.HalftonePixelBound;
    case 2:
    case 6: return a.GrayPixelBound;
    default: return a.ColorPixelBound;
  }
}

void AllTones(ScanSettings& s, std::uint8_t ScanSettings::*master, std::uint8_t ChannelTone::*channel,
              std::uint8_t value) {
  s.*master = value;
  s.Red.*channel = s.Green.*channel = s.Blue.*channel = value;
}

void AllGammas(ScanSettings& s, std::uint16_t value) { s.MasterGamma = s.Red.Gamma = s.Green.Gamma = s.Blue.Gamma = value; }

}  // namespace

// For example edge 100, shift -150 gives 0; edge 100, shift 50, size 2000, maximum 2100 gives 0
// because 150 + 2000 passes 2100.
std::uint32_t ShiftedEdge(std::uint32_t edge, std::int32_t shift, std::uint32_t size, std::uint32_t maximum) {
  const std::int64_t moved = std::max<std::int64_t>(0, static_cast<std::int64_t>(edge) + shift);
  return moved + size > maximum ? 0 : static_cast<std::uint32_t>(moved);
}

std::uint32_t ChooseHalftonePattern(ScanSettings& s, pw5150::ScannerAbilityEx& a) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&a);
  // Bit 0 of byte 76 picks where the pattern comes from: the ability's own bytes from offset 59
  // on, indexed by Halftone, or the model table below.
  if ((raw[76] & 1) != 0) {
    // Selections past the ability's eight bytes have no matrix of their own.
    const std::uint8_t number = s.Halftone <= 8 ? raw[59 + s.Halftone] : 0;
    s.HalftonePattern = number <= 7 ? number : 0;
  } else {
    // Four rows of seven, one per model group; row 0 serves models no test below matches. CV345C
    // matches "CV345", so Halftone 2 reads kTable[16].
    static constexpr std::uint8_t kTable[28] = {4, 5, 6, 7, 1, 1, 0, 1, 2, 3, 4, 5, 6, 7,
                                                6, 3, 4, 5, 2, 7, 0, 1, 2, 0, 0, 0, 0, 0};
    std::uint32_t row = 0;
    if (ModelIs(a, "CV8745", 6) || ModelIs(a, "CV885", 5) || ModelIs(a, "CV835", 5)) row = 7;
    else if (ModelIs(a, "CV345", 5) || ModelIs(a, "CV355", 5)) row = 14;
    else if (ModelIs(a, "CV755C", 6) || ModelIs(a, "CV985", 5)) row = 21;
    s.HalftonePattern = s.Halftone < 7 ? kTable[row + s.Halftone] : 0;
    // These bounds overwrite the caller's ability copy, so BoundOfKind in SetParameter sees them
    // too. Model tests run in order and compare prefixes only.
    if (ModelIs(a, "CV8425", 6) || ModelIs(a, "CVK9", 4) || ModelIs(a, "CV345C", 6) || ModelIs(a, "CV385C", 6)) {
      SetBounds(a, 32, 32, 4, 4);
    } else if (ModelIs(a, "RK855C", 6)) {
      SetBounds(a, 8, 8, 2, 4);
    } else if (!ModelIs(a, "4555F", 4)) {
      SetBounds(a, 8, 8, 2, 2);
    } else if (std::strtod(std::string(a.FirmwareVersion, strnlen(a.FirmwareVersion, 8)).c_str(), nullptr) > 1.02) {
      SetBounds(a, 8, 8, 2, 4);
    } else {
      SetBounds(a, 32, 32, 4, 4);
    }
  }
  std::uint32_t align = 0;
  switch (s.ImageType) {
    case 0: align = a.LineartPixelBound; break;
    case 1: align = a.HalftonePixelBound != 0 ? a.HalftonePixelBound : a.LineartPixelBound; break;
    case 2:
    case 6: align = a.GrayPixelBound; break;
    default: align = a.ColorPixelBound; break;
  }
  // Never below 8, so the caller's Down() rounding is never by 0.
  return std::max<std::uint32_t>(align, 8);
}

// The steps run in the numbered order; kind renumbering in step 4 decides the bounds in 6-7 and
// the engine mode in 11.
std::int32_t SetParameter(ScanSettings& s, pw5150::ScanParameter& p, pw5150::ScannerAbilityEx& a) {
  TraceLine(1, "  ", 1, "SetParameter");
  PageGeometry& g = s.Geometry;
  // A resolution of 0 would reach a division below.
  if (s.XRes == 0 || s.YRes == 0) return kPageAreaTooSmall;

  // 1-2: the window inside the source, and the requested size in pixels.
  const std::uint32_t max_width = s.ScanSource == 2 ? a.FlatbedMaxWidth : a.ADFMaxWidth;
  const std::uint32_t max_length = s.ScanSource == 2 ? a.FlatbedMaxLength : a.ADFMaxLength;
  s.WindowWidth = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowWidth, max_width));
  s.WindowLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowLength, max_length));
  // Width and length are clamped first so that max - width cannot wrap: a 2600 width on a 2550
  // source becomes 2550, and left then 0.
  s.WindowLeft = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowLeft, max_width - s.WindowWidth));
  s.WindowTop = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowTop, max_length - s.WindowLength));
  s.PixelPerLine = Rounded(s.WindowWidth, s.XRes);
  s.ScanLine = Rounded(s.WindowLength, s.YRes);

  // 3: sharpen and descreen levels.
  if (s.SharpenMode != 0) s.SharpenMode = LevelFromIni("SHARPEN", s.SharpenMode, s.SharpenMode);
  if (s.DescreenMode > 2) s.DescreenMode = 3;
  // The descreen key only supplies a sharpen level when none was set; an unreadable key leaves
  // sharpen at 0.
  if (s.DescreenMode != 0 && s.SharpenMode == 0) s.SharpenMode = LevelFromIni("DESCREEN", s.DescreenMode, 0);

  // 4: the host's kind.
  switch (s.ImageType) {
    // Kinds 0 and 1 reset tone and gamma to fixed values; bit 0x08 is set exactly when the
    // requested resolution passes the engine's grey maximum, else cleared.
    case 0:
    case 1:
      if (s.ImageType == 0) AllTones(s, &ScanSettings::MasterContrast, &ChannelTone::Contrast, 100);
      s.SharpenMode = 0;
      AllTones(s, &ScanSettings::MasterHighlight, &ChannelTone::Highlight, 255);
      AllTones(s, &ScanSettings::MasterShadow, &ChannelTone::Shadow, 0);
      s.DescreenMode = 0;
      AllGammas(s, 100);
      s.Functions = (s.Functions & ~0x08u) | (a.MaxGrayXRes < s.XRes || a.MaxGrayYRes < s.YRes ? 0x08u : 0u);
      break;
    // Kinds 3, 5 and 7 are renumbered to 4, 6 and 8, the numbers every later step tests.
    case 3: s.ImageType = 4; break;
    case 5: s.ImageType = 6; break;
    case 7: s.ImageType = 8; break;
    default: break;
  }

  // 5: engine-model rules.
  if (ModelIs(a, "CV845C  ", 8)) {
    // All 8 characters must match, trailing spaces included. A resolution off the optical one
    // turns descreen on at level 1, with sharpen 2 if unset.
    if (s.ImageType == 1) AllGammas(s, 160);
    if (s.XRes < a.OpticalRes) s.Functions |= 0x08;
    if (s.DescreenMode == 0 && s.XRes != a.OpticalRes && (s.ImageType != 0 || s.XRes < a.OpticalRes)) {
      s.Functions |= 0x40;
      s.DescreenMode = 1;
      if (s.SharpenMode == 0) s.SharpenMode = 2;
    }
  } else if (ModelIs(a, "CV245CS", 6) && s.XRes < a.OpticalRes) {
    // Level 8 makes step 10 keep the output width and the requested X resolution.
    s.DescreenMode = 8;
  }

  // 6-7: pixel alignment.
  const std::uint8_t kind = s.ImageType;
  if (kind > 1) {
    s.Functions &= ~0x08u;
    if (kind == 4 || kind == 8) s.Functions &= ~0x80u;
  } else if ((s.Functions & 0x08) != 0) {
    // A bilevel page with bit 0x08 is briefly made kind 2 so ChooseHalftonePattern returns the
    // grey bound; the kind is restored just after.
    s.ImageType = 2;
  }
  std::uint32_t align = ChooseHalftonePattern(s, a);
  s.ImageType = kind;
  align = std::max(align, BoundOfKind(kind, a));
  align = std::max<std::uint32_t>(align, 1);

  // 8-9.
  if (s.ScanLine == 2339 && ModelIs(a, "CV3", 3)) s.ScanLine = 2338;
  // Output is cut to whole alignment units and lines to multiples of 8: 1700 pixels at alignment
  // 32 give 1696, 2203 lines give 2200.
  g.OutPixels = Down(s.PixelPerLine, align);
  g.OutLines = Down(s.ScanLine, 8);
  g.LinesDone = 0;

  // 10: the resolution the engine scans at.
  std::uint32_t x_res = 0, y_res = 0;
  // Below optical resolution, descreen scans at OpticalRes / m, m a power of two. Optical 600,
  // XRes 150: m reaches 2, 200 < 300, scan at 300; XRes 280: 330 >= 300 halves m, scan at 600.
  if (s.DescreenMode != 0 && s.XRes < a.OpticalRes) {
    std::uint32_t m = 1;
    while (a.OpticalRes >= 600u * m) {
      if (a.OpticalRes % (2 * m) != 0 || s.XRes * 2u * m >= a.OpticalRes) break;
      m *= 2;
    }
    if (s.XRes + 50u >= a.OpticalRes / m) m = std::max<std::uint32_t>(1, m / 2);
    x_res = y_res = a.OpticalRes / m;
    g.ScanPixels = Down(Rounded(s.WindowWidth, x_res), align);
    g.ScanLinesLeft = Rounded(s.WindowLength, y_res);
    if (s.DescreenMode == 8) {
      g.ScanPixels = g.OutPixels;
      x_res = s.XRes;
    }
  } else {
    // Otherwise the engine scans at its grey or colour maximum, lowered to the request only where
    // that maximum would give more pixels or lines than the output.
    if (s.DescreenMode != 0) s.DescreenMode = 9;
    const bool colour = kind == 4 || kind == 8;
    x_res = colour ? a.MaxColorXRes : a.MaxGrayXRes;
    y_res = colour ? a.MaxColorYRes : a.MaxGrayYRes;
    g.ScanPixels = Down(Rounded(s.WindowWidth, x_res), align);
    g.ScanLinesLeft = Rounded(s.WindowLength, y_res);
    if (g.OutPixels < g.ScanPixels) {
      g.ScanPixels = g.OutPixels;
      x_res = std::min<std::uint32_t>(x_res, s.XRes);
    }
    if (g.OutLines < g.ScanLinesLeft) {
      g.ScanLinesLeft = g.OutLines;
      y_res = std::min<std::uint32_t>(y_res, s.YRes);
    }
  }

  // 11-12: what the engine scans, and the line sizes.
  std::uint8_t mode = kind;
  // Kinds 0, 1 and 6 scan as grey when scan and output sizes differ or 0x08 is set; any kind does
  // when 0x80 is set, giving the software steps 8-bit input.
  if (g.OutLines != g.ScanLinesLeft || g.ScanPixels != g.OutPixels || (s.Functions & 0x08) != 0) {
    if (kind == 0 || kind == 1 || kind == 6) mode = 2;
  } else if ((s.Functions & 0x80) != 0) {
    mode = 2;
  }
  switch (mode) {
    case 0:
    case 1:
      g.ScanPixels = Down(g.ScanPixels, align);
      g.OutPixels = Down(g.OutPixels, align);
      p.BitPerPixel = 1;
      g.ScanBytesPerLine = g.ScanPixels / 8;
      // Modes 0 and 1 are reached only when scan and output widths agree, so ScanPixels / 8 is
      // also the output size: 1696 pixels make 212 bytes.
      g.OutBytesPerLine = g.ScanPixels / 8;
      s.OutputBits = 1;
      break;
    case 2:
      p.BitPerPixel = 8;
      g.ScanBytesPerLine = g.ScanPixels;
      if (kind == 0 || kind == 1) {
        g.OutBytesPerLine = g.OutPixels / 8;
        s.OutputBits = 1;
        // A bilevel page scanned as grey is always made bilevel here.
        s.Functions |= 0x08;
      } else if (kind == 6) {
        // 4-bit output packs two pixels per byte; 0x80 has the strip steps pack the 8-bit scan
        // down.
        g.OutBytesPerLine = g.OutPixels / 2;
        s.Functions |= 0x80;
        s.OutputBits = 4;
      } else {
        g.OutBytesPerLine = g.OutPixels;
        s.OutputBits = 8;
      }
      break;
    case 6:
      p.BitPerPixel = 4;
      g.ScanBytesPerLine = g.ScanPixels / 2;
      g.OutBytesPerLine = g.OutPixels / 2;
      s.OutputBits = 4;
      break;
    case 4:
      p.BitPerPixel = 24;
      g.ScanBytesPerLine = 3 * g.ScanPixels;
      g.OutBytesPerLine = 3 * g.OutPixels;
      s.OutputBits = 24;
      break;
    default:
      p.BitPerPixel = 48;
      g.ScanBytesPerLine = 6 * g.ScanPixels;
      g.OutBytesPerLine = 6 * g.OutPixels;
      s.OutputBits = 48;
      break;
  }
  p.PixelNum = static_cast<std::uint16_t>(g.ScanPixels);

  // 13-14.
  if ((a.ScannerCapability & 0x10) == 0 && s.ColorFilter == 0) s.ColorFilter = 2;
  p.HTPatternNo = s.Halftone;
  p.LineNum = static_cast<std::uint16_t>(g.ScanLinesLeft & 0xFFFF);
  // Line counts past 16 bits are split into words: 70000 lines give LineNum 4464 and HiWordLineNum
  // 1. Such a page skips the minimum-size check.
  if (g.ScanLinesLeft > 0xFFFF) {
    p.HiWordLineNum = static_cast<std::uint16_t>(g.ScanLinesLeft >> 16);
    const std::uint64_t length = static_cast<std::uint64_t>(g.ScanLinesLeft) * 300 / s.XRes;
    if (length > 0xFFFF) p.HiWordLength = static_cast<std::uint16_t>(length >> 16);
  } else if (p.LineNum < kMinimumScan || g.ScanPixels < kMinimumScan) {
    return kPageAreaTooSmall;
  }

  // 15: the window, moved by the setscan.ini shifts.
  p.Invert = 0;
  // The window is sent unshifted unless setscan.ini sets a shift; a shift that pushes it past the
  // source resets that edge to 0.
  p.Width = s.WindowWidth;
  p.Length = s.WindowLength;
  p.Left = s.WindowLeft;
  p.Top = s.WindowTop;
  const DriverState& state = State();
  if (state.ShiftX != 0 || state.ShiftY != 0) {
    TraceNumber(1, "  ", 1, "X Shift", state.ShiftX);
    TraceNumber(1, "  ", 1, "Y Shift", state.ShiftY);
    p.Left = static_cast<std::uint16_t>(ShiftedEdge(s.WindowLeft, state.ShiftX, s.WindowWidth, max_width));
    p.Top = static_cast<std::uint16_t>(ShiftedEdge(s.WindowTop, state.ShiftY, s.WindowLength, max_length));
  }

  // 16-19.
  p.ExtScanParam = static_cast<std::uint16_t>(p.ExtScanParam | 0x9000);
  p.ColorFilter = s.ColorFilter;
  // Engines without bit 26 take one resolution for both axes, the lower one.
  if ((a.ScannerCapability & (1u << 26)) == 0) x_res = y_res = std::min(x_res, y_res);
  p.XRes = static_cast<std::uint16_t>(x_res);
  p.YRes = static_cast<std::uint16_t>(y_res);
  p.ScanMode = mode == 8 ? 4 : mode == 6 ? 2 : mode;
  if ((a.ScannerCapability & (1u << 25)) != 0) s.Functions |= 0x200;
  if ((a.ScannerCapability & (1u << 24)) != 0) s.Functions |= 0x400;
  if ((a.ScannerCapability & (1u << 22)) != 0) s.Functions |= 0x800;
  return kPageOk;
}

}  // namespace pw::isis
