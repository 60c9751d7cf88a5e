// ConvertXmlToSettingsForSource: one document source of the current settings as engine values.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "lld/settings/context_guard.h"
#include "lld/settings/scanner_settings_cv_oem.h"
#include "support/log/func_trace_holder.h"
#include "support/util/c_locale.h"

namespace pw::lld {

namespace {

// Brightness, contrast and gamma of one colour channel's tone curve.
struct Tone {
  // 128 is the neutral value: step 12 subtracts it when it combines the main and channel values.
  std::int64_t brightness = 128;
  std::int64_t contrast = 128;
  double gamma = 1.0;
};

std::int64_t Clamp255(std::int64_t value) { return std::clamp<std::int64_t>(value, 0, 255); }

// Leading decimal digits, saturated (the number after "Halftone").
std::int64_t LeadingNumber(std::u16string_view text) {
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // The value saturates at 1,000,000, so a long digit run cannot overflow. "12x" gives 12 and ""
    // gives 0.
    value = std::min<std::int64_t>(value * 10 + (c - u'0'), 1'000'000);
  }
  return value;
}

}  // namespace

// Fills window and tables from the document source at the store's current context. It returns
// false at the first missing or out-of-range value, with a logged message, and the outputs may
// then be partly filled. When flatbed is true, ScanMethod is forced to 0 and the continuous and
// length-detection flags are never set.
bool CScannerSettings_CV_OEM::ConvertXmlToSettingsForSource(SettingsStore& store, WindowDescription& window,
                                                            WindowTables& tables, bool flatbed) {
  support::CFuncTraceHolder trace(*this, "ConvertXmlToSettingsForSource");
  const pw5150::ScannerAbilityEx ability = GetAbility();
  // Logs and yields false, so that `return fail(...)` reports and aborts in one step.
  auto fail = [this](const char* message) {
    LogError("%s", message);
    return false;
  };
  // Paths are evaluated within the item they belong to: the document source's
  // own settings below it, the stream's settings below the stream, so that a
  // document with two sources converts each with its own values.
  const std::u16string sourcePath = GetContextPath(store).ToU16String();
  // Seeks base from the root and then relative from there. A nullptr relative leaves the context
  // on base. It returns false if either seek fails.
  auto at = [&store](const std::u16string& base, const char16_t* relative) {
    store.SeekRootNode();
    return store.SetContext(base.c_str()) && (relative == nullptr || store.SetContext(relative));
  };
  auto text = [&store](const char16_t* xpath) { return StringAt(store, xpath); };

  // 1. Defaults.
  std::memset(&window, 0, sizeof(window));
  // Everything starts at zero, and only the fields set below get non-zero defaults.
  std::memset(&tables, 0, sizeof(tables));
  pw5150::ScanParameter& scan = window.ScanParameter;
  scan.ExtIndex = 1;
  scan.ExtSize = 2;
  // The DFD step sets and clears bits 0x0010, 0x0008 and 0x0400 on top of this base value.
  scan.ExtScanParam = 0x9000;
  scan.RExposure = 100;
  scan.GExposure = 100;
  scan.BExposure = 100;
  scan.HTPatternNo = 1;
  scan.Highlight = 255;

  // 2. Operating mode, length detection, feeder.
  const auto mode = text(u"OperatingModes/Enum/Value[@IsCurrent=\"true\"]");
  // The mode must exist, but only "Continuous" changes anything.
  if (!mode) return fail("ConvertXmlToSettings cannot find current Operation mode for main source");
  if (*mode == u"Continuous" && !flatbed) window.WindowFlags |= kWindowContinuous;
  // A missing value never equals "On", so a missing LengthDetection leaves the flag clear.
  if (text(u"LengthDetection/Enum/Value[@IsCurrent=\"true\"]") == u"On" && !flatbed) {
    window.WindowFlags |= kWindowLengthDetection;
  }
  // Only updated for non-flatbed sources. For a flatbed source the member keeps its earlier value.
  if (!flatbed) m_bAutoFeedOff = text(u"AutoFeed/IsEnabled/Enum/Value[@IsCurrent=\"true\"]") == u"Off";
  const bool centre = text(u"FeederAlignment/Enum/Value[@IsCurrent=\"true\"]") == u"Center";

  // 3. The source's width limit, from the full settings document.
  std::int64_t limitsWidth = 0;
  {
    // Reads the width from the model's full settings document at the same path, not from the
    // document being converted. The guard restores that document's context.
    ContextGuard guard(m_xmlSettings);
    m_xmlSettings.SeekRootNode();
    if (m_xmlSettings.SetContext(sourcePath.c_str())) limitsWidth = m_xmlSettings.GetInt(u"Limits/Width", 0);
  }
  // A missing, zero or negative width all fail here.
  if (limitsWidth <= 0) return fail("ConvertXmlToSettings cannot find Limits/Width");

  // 4. Ultrasonic double-feed sensor.
  if (at(sourcePath, u"Sensors/List/Item[@Type=\"DFD\"]")) {
    const std::int32_t sensitivity = store.GetInt(u"Sensitivities/Range/Value", -1);
    if (sensitivity < 0 || sensitivity > 2) return fail("ConvertXmlToSettings cannot find DFD sensitivity");
    // Sensitivity 1 maps to 0, and 0 or 2 map to 128.
    scan.UltraSonicIntension = sensitivity == 1 ? 0 : 128;
    const auto enabled = text(u"IsEnabled");
    if (!enabled) return fail("ConvertXmlToSettings cannot find DFD state");
    if (*enabled == u"On") scan.ExtScanParam |= 0x0010;
    const auto action = text(u"Action");
    if (!action) return fail("ConvertXmlToSettings cannot find DFD action mode");
    // Both action bits are cleared first, so "Stop" gives 0x0008, "StopAndContinue" gives 0x0400
    // and any other action gives neither.
    scan.ExtScanParam &= static_cast<std::uint16_t>(~0x0408);
    if (*action == u"Stop") scan.ExtScanParam |= 0x0008;
    if (*action == u"StopAndContinue") scan.ExtScanParam |= 0x0400;
  }

  // 5. Image sources of this document source.
  if (!at(sourcePath, u".//Item[@Name=\"ImageSource\"][@IsSet=\"true\"]")) {
    return fail("ConvertXmlToSettings cannot find current image source");
  }
  std::u16string mainImagePath = GetContextPath(store).ToU16String();
  std::u16string backImagePath;
  const auto firstType = AttributeOf(store, u"Type");
  std::optional<std::u16string> mainType = firstType;
  // With two set image sources, backImagePath holds the second one's path. If the second one's
  // Type is not "Back", it also becomes the main path and type.
  if (store.SeekNextSelected()) {
    const auto secondType = AttributeOf(store, u"Type");
    if (!secondType) return fail("ConvertXmlToSettings cannot find second image source type");
    backImagePath = GetContextPath(store).ToU16String();
    if (*secondType != u"Back") {
      mainImagePath = backImagePath;
      mainType = secondType;
    }
  }
  if (!mainType) return fail("ConvertXmlToSettings cannot find main image source type");
  // Flatbed gives 0, two image sources give 4, and a single source gives 5 when it is "Back" and 1
  // otherwise. Step 19 may turn 4 back into 1.
  if (flatbed) {
    scan.ScanMethod = 0;
  } else if (!backImagePath.empty()) {
    scan.ScanMethod = 4;
  } else {
    scan.ScanMethod = *mainType == u"Back" ? 5 : 1;
  }

  // 6. Stream of the main image source.
  if (!at(mainImagePath, u".//Item[@Name=\"Stream\"][@IsSet=\"true\"]")) {
    return fail("ConvertXmlToSettings cannot find current stream");
  }
  const std::u16string streamPath = GetContextPath(store).ToU16String();
  // 24 bits means colour (mode 4) and 8 bits means grey (mode 2). Any other non-zero depth, such
  // as 1 or 16, becomes line art (mode 0) at 1 bit per pixel.
  const std::int32_t bitDepth = store.GetAttributeInt(u"BitDepth", 0);
  if (bitDepth == 0) return fail("ConvertXmlToSettings cannot find current bit depth");
  if (bitDepth == 24) {
    scan.ScanMode = 4;
    scan.BitPerPixel = 24;
  } else if (bitDepth == 8) {
    scan.ScanMode = 2;
    scan.BitPerPixel = 8;
  } else {
    scan.ScanMode = 0;
    scan.BitPerPixel = 1;
  }
  const bool colour = scan.ScanMode == 4;
  const bool lineArt = scan.ScanMode == 0;

  // 7. Frame.
  WindowGeometryInput geometry;
  // -1 marks a missing value. Left and top may be 0, but width and length must be at least 1.
  geometry.left = store.GetInt(u"Frame/Left", -1);
  if (geometry.left < 0) return fail("ConvertXmlToSettings cannot find Frame.Left");
  geometry.top = store.GetInt(u"Frame/Top", -1);
  if (geometry.top < 0) return fail("ConvertXmlToSettings cannot find Frame.Top");
  geometry.width = store.GetInt(u"Frame/Width", -1);
  if (geometry.width < 1) return fail("ConvertXmlToSettings cannot find Frame.Width");
  geometry.length = store.GetInt(u"Frame/Length", -1);
  if (geometry.length < 1) return fail("ConvertXmlToSettings cannot find Frame.Length");
  // Length has no 16-bit check because it is split into two words: 70000 gives Length 4464 and
  // HiWordLength 1.
  if (!FitsUnsigned(geometry.left, 16) || !FitsUnsigned(geometry.top, 16) || !FitsUnsigned(geometry.width, 16)) {
    return fail("ConvertXmlToSettings failed because the frame is out of range");
  }
  scan.Left = static_cast<std::uint16_t>(geometry.left);
  scan.Top = static_cast<std::uint16_t>(geometry.top);
  scan.Width = static_cast<std::uint16_t>(geometry.width);
  scan.Length = static_cast<std::uint16_t>(geometry.length & 0xFFFF);
  scan.HiWordLength = static_cast<std::uint16_t>(geometry.length >> 16);
  const struct {
    const char16_t* edge;
    std::uint32_t flag;
  } edges[] = {{u"Frame/Top", kWindowTopOverscan},
               {u"Frame/Left", kWindowLeftOverscan},
               {u"Frame/Width", kWindowWidthOverscan},
               {u"Frame/Length", kWindowBottomOverscan}};
  // An edge element with OverScan "On" sets only its own flag, while "Auto" sets
  // kWindowOverscanBits. A missing edge element is skipped.
  for (const auto& edge : edges) {
    if (!at(streamPath, edge.edge)) continue;
    const auto overscan = AttributeOf(store, u"OverScan");
    if (overscan == u"On") window.WindowFlags |= edge.flag;
    if (overscan == u"Auto") window.WindowFlags |= kWindowOverscanBits;
  }

  // 8. Resolution.
  at(streamPath, nullptr);
  // One resolution serves both axes.
  const std::int32_t dpi = store.GetInt(u".//Resolutions/Enum/Value[@IsCurrent=\"true\"]", -1);
  if (dpi < 1) return fail("ConvertXmlToSettings cannot find current resolution");
  if (!FitsUnsigned(dpi, 16)) return fail("ConvertXmlToSettings failed because the resolution is out of range");
  scan.XRes = static_cast<std::uint16_t>(dpi);
  scan.YRes = static_cast<std::uint16_t>(dpi);
  geometry.xres = geometry.yres = dpi;

  // 9. Gamma tables of one side, from the stream item at `stream`.
  auto readGamma = [&](const std::u16string& stream, int side) {
    at(stream, nullptr);
    struct Table {
      const char16_t* path;
      const char* name;
    };
    const Table rgb[] = {{u".//Gamma/EightBit/Red", "red"},
                         {u".//Gamma/EightBit/Green", "green"},
                         {u".//Gamma/EightBit/Blue", "blue"}};
    const Table gray = {u".//Gamma/EightBit/Gray", "gray"};
    for (int channel = 0; channel < 3; ++channel) {
      const Table& table = colour ? rgb[channel] : gray;
      const auto values = text(table.path);
      if (!values) {
        LogError("ConvertXmlToSettings cannot find %s gamma table", table.name);
        return false;
      }
      if (!ParseGamma(*values, tables.gamma[side][channel])) {
        LogError("ConvertXmlToSettings failed to parse %s gamma table", table.name);
        return false;
      }
    }
    return true;
  };
  if (!readGamma(streamPath, 0)) return false;

  // 10. Colour matrix.
  at(streamPath, nullptr);
  // The matrix is required in every mode, including grey and line art.
  const auto matrix = text(u".//Matrix/TwelveBitMatrix");
  if (!matrix) return fail("ConvertXmlToSettings failed to find 3x3 matrix");
  if (!ParseMatrix(*matrix, tables.matrix)) return fail("ConvertXmlToSettings failed to parse 3x3 matrix");

  // 11. Invert.
  const auto invert = text(u".//Invert/Enum/Value[@IsCurrent=\"true\"]");
  if (!invert) return fail("ConvertXmlToSettings failed to find current Invert value");
  // Invert is honoured only in line art; every other mode sends 0. The Contrast field stays 0
  // because contrast goes through the tone curves instead.
  scan.Invert = (*invert == u"On" && lineArt) ? 1 : 0;
  scan.Contrast = 0;

  // 12. Tone values per channel.
  Tone tone[3];
  // Appends the optional DependsOnValue predicate to the Brightness, Contrast and GammaCorrection
  // paths. A negative brightness or contrast counts as missing.
  auto readTone = [&](const std::u16string& depends, Tone& out) {
    const std::u16string brightness = u".//Brightness" + depends + u"/Range/Value";
    const std::u16string contrast = u".//Contrast" + depends + u"/Range/Value";
    const std::u16string gamma = u".//GammaCorrection" + depends + u"/Range/Value";
    out.brightness = store.GetInt(brightness.c_str(), -1);
    if (out.brightness < 0) return fail("ConvertXmlToSettings failed to find current Brightness value");
    out.contrast = store.GetInt(contrast.c_str(), -1);
    if (out.contrast < 0) return fail("ConvertXmlToSettings failed to find current Contrast value");
    const auto gammaText = StringAt(store, gamma);
    if (!gammaText) return fail("ConvertXmlToSettings failed to find current Gamma value");
    out.gamma = support::ParseDoubleC(*gammaText);
    return true;
  };
  at(streamPath, nullptr);
  // Per-channel tone applies only to colour with an RGBChannel element. Each channel adds its
  // offset from 128 to the main value: main brightness 140 and red 120 give 132. Gammas multiply:
  // 1.2 × 0.9 = 1.08.
  if (colour && text(u".//RGBChannel/Enum/Value")) {
    Tone main;
    if (!readTone(u"[@DependsOnValue='Main']", main)) return false;
    const char16_t* channels[] = {u"[@DependsOnValue='Red']", u"[@DependsOnValue='Green']",
                                  u"[@DependsOnValue='Blue']"};
    for (int channel = 0; channel < 3; ++channel) {
      Tone own;
      if (!readTone(channels[channel], own)) return false;
      // For example, 250 - 128 + 200 = 322 is clamped to 255.
      tone[channel].brightness = Clamp255(main.brightness - 128 + own.brightness);
      tone[channel].contrast = Clamp255(main.contrast - 128 + own.contrast);
      tone[channel].gamma = own.gamma * main.gamma;
    }
  } else {
    Tone all;
    if (!readTone(u"", all)) return false;
    tone[0] = tone[1] = tone[2] = all;
  }

  // 13. Levels, exposure, highlight and shadow.
  const std::int64_t whiteLevel = store.GetInt(u".//WhiteLevel/Range/Value", 255);
  const std::int64_t blackLevel = store.GetInt(u".//BlackLevel/Range/Value", 0);
  const struct {
    const char16_t* path;
    const char* failure;
  } exposures[] = {
      {u".//Exposure/Red/Range/Value", "ConvertXmlToSettings failed to find current Exposure Red value"},
      {u".//Exposure/Green/Range/Value", "ConvertXmlToSettings failed to find current Exposure Green value"},
      {u".//Exposure/Blue/Range/Value", "ConvertXmlToSettings failed to find current Exposure Blue value"},
  };
  std::uint16_t exposure[3];
  for (int i = 0; i < 3; ++i) {
    // A missing exposure reads as -1, and every value must pass FitsUnsigned for the 16-bit field.
    const std::int32_t value = store.GetInt(exposures[i].path, -1);
    if (!FitsUnsigned(value, 16)) return fail(exposures[i].failure);
    exposure[i] = static_cast<std::uint16_t>(value);
  }
  // The record is packed: its fields are written by value, never through references.
  scan.RExposure = exposure[0];
  scan.GExposure = exposure[1];
  scan.BExposure = exposure[2];
  const std::int32_t highlight = store.GetInt(u".//Highlight/Range/Value", -1);
  if (!FitsUnsigned(highlight, 8)) return fail("ConvertXmlToSettings failed to find current Highlight value");
  scan.Highlight = static_cast<std::uint8_t>(highlight);
  const std::int32_t shadow = store.GetInt(u".//Shadow/Range/Value", -1);
  if (!FitsUnsigned(shadow, 8)) return fail("ConvertXmlToSettings failed to find current Shadow value");
  scan.Shadow = static_cast<std::uint8_t>(shadow);

  // 14. Line art: the threshold moves the brightness.
  if (lineArt) {
    const std::int64_t threshold = store.GetInt(u".//Threshold/Range/Value", -1);
    if (threshold < 0) return fail("ConvertXmlToSettings failed to find current Threshold value");
    // The threshold shifts brightness before the curves are applied. Brightness 128 with threshold
    // 128 gives (0 + 255) / 2 = 127, and with threshold 0 it gives 191.
    for (Tone& channel : tone) channel.brightness = (channel.brightness - threshold + 255) / 2;
  }

  // 15. Colour filter.
  const auto filter = text(u".//Filters/Enum/Value[@IsCurrent=\"true\"]");
  if (!filter) return fail("ConvertXmlToSettings failed to find current Filter value");
  scan.ColorFilter = 0;
  // The filter is used only in grey and line art; colour always sends 0.
  if (!colour) {
    if (*filter == u"Red") scan.ColorFilter = 1;
    if (*filter == u"Green") scan.ColorFilter = 2;
    if (*filter == u"Blue") scan.ColorFilter = 3;
  }

  // 16. Tone curves through the side's three tables.
  auto applyTone = [&](int side) {
    for (int channel = 0; channel < 3; ++channel) {
      const Tone& t = tone[channel];
      for (std::uint8_t& entry : tables.gamma[side][channel]) {
        std::int32_t v = ToneCurvePoint(entry, static_cast<std::uint8_t>(Clamp255(t.brightness)),
                                        static_cast<std::uint8_t>(Clamp255(t.contrast)), t.gamma);
        if (v < blackLevel) v = 0;
        if (v > whiteLevel) v = 255;
        entry = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  };
  applyTone(0);

  // 17. Line art: bit-depth reduction.
  if (lineArt) {
    at(streamPath, nullptr);
    const auto reduction = text(u".//BitDepthReductions/Enum/Value[@IsCurrent=\"true\"]");
    if (!reduction) return fail("ConvertXmlToSettings failed to find current Bitdepth reduction value");
    // "Threshold" keeps mode 0. "ErrorDiffusion" uses pattern HalftoneNum + 1, and HalftoneNum
    // must be below 255 so that the sum fits a byte. "HalftoneN" uses pattern N + 1 and must not
    // exceed HalftoneNum. Any other value fails.
    if (*reduction == u"Threshold") {
      scan.ScanMode = 0;
    } else if (*reduction == u"ErrorDiffusion") {
      if (ability.HalftoneNum >= 255) return fail("ConvertXmlToSettings failed because of bad HalftoneNum");
      scan.ScanMode = 1;
      scan.HTPatternNo = static_cast<std::uint8_t>(ability.HalftoneNum + 1);
    } else if (reduction->rfind(u"Halftone", 0) == 0) {
      // substr(8) skips "Halftone". "Halftone2" gives pattern 3, a bare "Halftone" gives 1, and a
      // saturated number always fails the range check.
      const std::int64_t pattern = LeadingNumber(std::u16string_view(*reduction).substr(8)) + 1;
      if (pattern > ability.HalftoneNum) {
        LogError("ConvertXmlToSettings failed because of bad HalftoneNum=%d", static_cast<int>(pattern - 1));
        return false;
      }
      scan.ScanMode = 1;
      scan.HTPatternNo = static_cast<std::uint8_t>(pattern);
    } else {
      return fail("ConvertXmlToSettings failed because of unsupported Bitdepth reduction");
    }
  }

  // 18. Geometry.
  geometry.limitsWidth = limitsWidth;
  geometry.flatbed = flatbed;
  geometry.centre = centre;
  // ComputeGeometry's failure is returned here without a message of its own.
  if (!ComputeGeometry(geometry, ability, window)) return false;

  // 19. Back side: its gamma tables through the same tone curves.
  if (!backImagePath.empty()) {
    // Picks the back stream whose Type matches the front's final ScanMode: 0 or 1 means Mono, 2
    // means Gray, anything else means Color. The back tables then go through the front's tone
    // values.
    const char16_t* kind = scan.ScanMode <= 1   ? u".//Item[@Name=\"Stream\"][@Type=\"Mono\"]"
                           : scan.ScanMode == 2 ? u".//Item[@Name=\"Stream\"][@Type=\"Gray\"]"
                                                : u".//Item[@Name=\"Stream\"][@Type=\"Color\"]";
    if (at(backImagePath, kind)) {
      if (!readGamma(GetContextPath(store).ToU16String(), 1)) return false;
      applyTone(1);
    } else {
      // Without a matching back stream, the scan falls back to method 1 and the side-1 tables stay
      // zero.
      scan.ScanMethod = 1;
    }
  }
  return true;
}

}  // namespace pw::lld
