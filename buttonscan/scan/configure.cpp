// CTWAINwrap::Configure: the scan-information record and its option text mapped onto the source's capabilities.
#include <cmath>
#include <string>
#include <vector>

#include "configure_steps.h"
#include "option_text.h"
#include "platform/twain/twain.h"
#include "session_result.h"
#include "tone_table.h"
#include "twain_session.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

// Source-specific capability numbers in TWAIN's custom range from 0x8000, used only through Set
// and SetBool below.
constexpr std::uint16_t kMirrorCap = 0x8035;
constexpr std::uint16_t kEdgeCleanupCap = 0x8036;
constexpr std::uint16_t kLongDocumentCap = 0x8046;
constexpr std::uint16_t kEndorserCap = 0x8062;
constexpr std::uint16_t kVrsModeCap = 0x8067;
constexpr std::uint16_t kBackFlipCap = 0x807B;
constexpr std::uint16_t kLengthLimitCap = 0x8087;
constexpr std::uint16_t kVrsGammaCap = 0x808B;

bool Has(std::int32_t flags, std::uint32_t flag) { return (static_cast<std::uint32_t>(flags) & flag) != 0; }

// Rounds up to a multiple of four, e.g. 213 → 216.
std::int32_t RoundUp4(std::int64_t value) { return static_cast<std::int32_t>((value + 3) / 4 * 4); }

// The fixed inches of `pixels` at `dpi`.
TW_FIX32 Inches(std::int64_t pixels, std::int64_t dpi) { return TwainFix32::Fixed(pixels * 65536 / dpi).ToFix32(); }

// A minimum size in inches as whole pixels at `dpi`, in single precision as the source's values are taken.
std::int32_t MinimumPixels(const TwainFix32& inches, std::int32_t dpi) {
  const TW_FIX32 fix = inches.ToFix32();
  const float size = (static_cast<float>(fix.Whole) + static_cast<float>(fix.Frac) / 65536.0f) * static_cast<float>(dpi);
  return static_cast<std::int32_t>(size);
}

// A dynamic-threshold value moved by the user's setting t (-1000 to 1000).
std::int32_t Combine(std::int32_t c, std::int32_t t) {
  if (c == 0) return t;
  if (t > 0) return c + t * (1000 - c) / 1000;
  if (t < 0) return c + t * (c + 1000) / 1000;
  return c;
}

// The choices the record and option text make before any capability is set; Run and BlackAndWhite
// may still change dynamic.
struct Choices {
  std::int32_t auto_color = 0;
  std::uint16_t pixel_type = TWPT_BW;
  std::optional<std::uint16_t> reduction;
  const char* pattern = nullptr;
  bool dynamic = false;
  std::uint16_t filter = TWFT_NONE;
};

// Data types other than grey and colour leave bitonal; a missing or unknown BDR= leaves reduction
// empty. A present ColorDropout= overrides the record's ColorDropOut mask, and its 0 or any
// unknown value means no filter.
Choices Choose(const _QPSCANINFO& info, const OptionText& options) {
  Choices c;
  c.auto_color = options.NumberOr("AutoColorDetect=", 0);
  const auto data_type = static_cast<std::uint32_t>(info.DataType);
  if (data_type == QPSCANMODE_GREY || data_type == QPSCANMODE_GREY16) {
    c.pixel_type = TWPT_GRAY;
  } else if (data_type == QPSCANMODE_COLOR || data_type == QPSCANMODE_COLOR48) {
    c.pixel_type = TWPT_RGB;
  }
  switch (options.NumberOr("BDR=", -1)) {
    case 0: c.reduction = TWBR_THRESHOLD; break;
    case 1: c.reduction = TWBR_DIFFUSION; break;
    case 2: c.reduction = TWBR_DYNAMICTHRESHOLD; c.dynamic = true; break;
    case 3: c.reduction = TWBR_HALFTONE; c.pattern = "Bayer"; break;
    case 4: c.reduction = TWBR_HALFTONE; c.pattern = "Halftone"; break;
    default: break;
  }
  switch (static_cast<std::uint32_t>(info.ColorDropOut)) {
    case 0xFF: c.filter = TWFT_RED; break;
    case 0xFF00: c.filter = TWFT_GREEN; break;
    case 0xFF0000: c.filter = TWFT_BLUE; break;
    default: c.filter = TWFT_NONE; break;
  }
  if (options.Has("ColorDropout=")) {
    switch (options.NumberOr("ColorDropout=", 0)) {
      case 1: c.filter = TWFT_RED; break;
      case 2: c.filter = TWFT_GREEN; break;
      case 3: c.filter = TWFT_BLUE; break;
      default: c.filter = TWFT_NONE; break;
    }
  }
  return c;
}

class ConfigureRun {
 public:
  // Members are built in declaration order, so options_ exists before Choose reads it for c_.
  ConfigureRun(CTWAINwrap& wrap, TwainSession& session, _QPSCANINFO& info)
      : s_(wrap, session), info_(info), options_(OptionText::FromValue(info.Value)), c_(Choose(info, options_)) {}

  // Steps run in a fixed order and the first one whose StepEnd holds a status ends the run with
  // it; info_ is the caller's record, so the adjustments below reach the caller even when a later
  // step fails.
  std::uint32_t Run() {
    const bool vrs = Has(info_.SupportedDataTypes, QPSCANMODE_USE_VRS_GAMMA);
    if (StepEnd e = s_.AnyFailure(s_.SetBool(CAP_INDICATORS, false))) return *e;
    if (StepEnd e = s_.OnStatus(s_.Set(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY))) return *e;
    if (StepEnd e = SenseMedium()) return *e;
    // The feeder is enabled only for ADF hardware, here and again as the last step.
    if (StepEnd e = s_.OnException(s_.SetBool(CAP_FEEDERENABLED, info_.ScanHardware == QPSCANHRDW_ADF))) return *e;
    if (StepEnd e = s_.OnStatus(s_.Set(CAP_XFERCOUNT, TWTY_INT16, -1))) return *e;
    // Hardware without a feeder clears Duplex in the record; duplex is set on the source only when
    // ADF or Sheetfed is above 1.
    if (info_.ScanHardware != QPSCANHRDW_ADF && info_.ScanHardware != QPSCANHRDW_SHEETFED) {
      info_.Duplex = 0;
    } else if (info_.ADF > 1 || info_.Sheetfed > 1) {
      if (StepEnd e = s_.OnStatus(s_.SetBool(CAP_DUPLEXENABLED, info_.Duplex != 0))) return *e;
    }
    // The bitonal step runs for bitonal or auto-colour scans without VRS; otherwise dynamic is
    // cleared so the brightness and contrast step below is not skipped.
    if (!vrs && (c_.pixel_type == TWPT_BW || c_.auto_color != 0)) {
      if (StepEnd e = BlackAndWhite()) return *e;
    } else {
      c_.dynamic = false;
    }
    // Auto colour asks for RGB, replacing the bitonal pixel type BlackAndWhite set.
    const std::uint16_t pixel_type = c_.auto_color != 0 ? TWPT_RGB : c_.pixel_type;
    if (StepEnd e = s_.OnStatus(s_.Set(ICAP_PIXELTYPE, TWTY_UINT16, pixel_type))) return *e;
    if (StepEnd e = s_.Compression(info_)) return *e;
    if (StepEnd e = Resolution()) return *e;
    std::int32_t brightness = info_.Intensity;
    std::int32_t contrast = info_.Contrast;
    // With VRS, brightness and contrast go to the source as 0 ((50 − 50) × 20) and the tone curves
    // carry the user's settings.
    if (vrs) {
      brightness = contrast = 50;
      if (StepEnd e = s_.OnException(s_.Set(kVrsModeCap, TWTY_UINT16, 2))) return *e;
      if (StepEnd e = s_.OnException(s_.SetBool(kVrsGammaCap, true))) return *e;
    }
    if (StepEnd e = LongDocuments()) return *e;
    if (StepEnd e = Window()) return *e;
    if (StepEnd e = s_.OnException(s_.SetBool(kMirrorCap, info_.Mirror != 0))) return *e;
    if (StepEnd e = DoubleFeed()) return *e;
    if (info_.Endorser != 0) {
      const bool feeder = info_.ScanHardware == QPSCANHRDW_ADF || info_.ScanHardware == QPSCANHRDW_SHEETFED;
      if (StepEnd e = s_.OnException(s_.SetBool(CAP_AUTOFEED, !feeder))) return *e;
      if (StepEnd e = s_.OnException(s_.Set(kEndorserCap, TWTY_UINT16, info_.Endorser))) return *e;
    }
    const bool crop = options_.NumberOr("AutoCrop=", 0) != 0;
    if (StepEnd e = s_.OnException(s_.SetBool(ICAP_AUTOMATICBORDERDETECTION, crop))) return *e;
    if (StepEnd e = s_.OnException(s_.SetBool(ICAP_AUTOMATICLENGTHDETECTION, vrs || crop))) return *e;
    if (StepEnd e = s_.OnException(s_.SetBool(ICAP_AUTOMATICDESKEW, options_.NumberOr("AutoDeskew=", 0) != 0))) {
      return *e;
    }
    if (StepEnd e = s_.OnException(s_.SetBool(ICAP_AUTOMATICCOLORENABLED, c_.auto_color != 0))) return *e;
    const bool blank = options_.NumberOr("BlankPageRemoval=", 0) != 0;
    if (StepEnd e = s_.OnException(s_.Set(ICAP_AUTODISCARDBLANKPAGES, TWTY_INT32, blank ? TWBP_AUTO : TWBP_DISABLE))) {
      return *e;
    }
    const bool edges = options_.NumberOr("EdgeCleanup=", 0) != 0;
    if (StepEnd e = s_.OnException(s_.Set(kEdgeCleanupCap, TWTY_INT32, edges ? 1 : 0))) return *e;
    if (StepEnd e = s_.OnException(s_.Set(ICAP_FILTER, TWTY_UINT16, c_.filter))) return *e;
    if (StepEnd e = Rotation()) return *e;
    // Skipped only when BlackAndWhite already sent combined dynamic-threshold values; (x − 50) ×
    // 20 maps 0–100 onto −1000–1000, e.g. 75 → 500.
    if (!(c_.dynamic && c_.pixel_type == TWPT_BW && c_.auto_color == 0)) {
      if (StepEnd e = s_.OnException(s_.Set(ICAP_BRIGHTNESS, TWTY_FIX32, (brightness - 50) * 20))) return *e;
      if (StepEnd e = s_.OnException(s_.Set(ICAP_CONTRAST, TWTY_FIX32, (contrast - 50) * 20))) return *e;
    }
    if (vrs) {
      if (StepEnd e = ResponseCurves()) return *e;
    }
    // Only kResultBummer fails this last step; other results from the source are accepted.
    if (s_.SetBool(CAP_FEEDERENABLED, info_.ScanHardware == QPSCANHRDW_ADF) == kResultBummer) {
      return QPHARDWARE_STATUS_FAIL;
    }
    return QPHARDWARE_STATUS_OK;
  }

 private:
  // Flatbed-only hardware turns sensing off; otherwise automatic sensing is on only when the
  // source offers fewer than two feeder values.
  StepEnd SenseMedium() {
    if (info_.Flatbed != 0 && info_.ADF == 0) return s_.OnException(s_.SetBool(CAP_AUTOMATICSENSEMEDIUM, false));
    std::vector<TwainFix32> feeder_values;
    if (s_.session().ProbeFeederValues(&feeder_values) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
    return s_.OnException(s_.SetBool(CAP_AUTOMATICSENSEMEDIUM, feeder_values.size() < 2));
  }

  StepEnd BlackAndWhite() {
    if (StepEnd e = s_.OnStatus(s_.Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW))) return e;
    // With no BDR= choice, a source already set to dynamic threshold keeps the dynamic path.
    if (!c_.reduction) {
      TwainFix32 current;
      std::uint16_t type = 0;
      if (s_.session().GetCurrent(ICAP_BITDEPTHREDUCTION, &current, &type) == 0 &&
          current.ToInt32() == TWBR_DYNAMICTHRESHOLD) {
        c_.dynamic = true;
      }
    }
    if (c_.dynamic) {
      if (StepEnd e = s_.OnException(s_.Set(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWBR_DYNAMICTHRESHOLD))) return e;
      TwainFix32 brightness;
      TwainFix32 contrast;
      std::uint16_t type = 0;
      if (StepEnd e = s_.AnyFailure(s_.session().GetCurrent(ICAP_BRIGHTNESS, &brightness, &type))) return e;
      if (StepEnd e = s_.AnyFailure(s_.session().GetCurrent(ICAP_CONTRAST, &contrast, &type))) return e;
      // The source's current brightness and contrast are combined with the user's settings mapped
      // to −1000–1000; Intensity 75 and a current 0 give 500.
      const std::int32_t b = Combine(brightness.ToInt32(), (info_.Intensity - 50) * 20);
      const std::int32_t c = Combine(contrast.ToInt32(), (info_.Contrast - 50) * 20);
      if (StepEnd e = s_.OnException(s_.Set(ICAP_BRIGHTNESS, TWTY_FIX32, b))) return e;
      if (StepEnd e = s_.OnException(s_.Set(ICAP_CONTRAST, TWTY_FIX32, c))) return e;
    }
    if (c_.reduction) {
      const std::uint32_t set = s_.Set(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, *c_.reduction);
      if (StepEnd e = s_.OnException(set)) return e;
      // The halftone pattern is sent only when setting the reduction returned 0.
      if (set == 0 && *c_.reduction == TWBR_HALFTONE) {
        if (StepEnd e = s_.OnException(s_.session().SetString(ICAP_HALFTONES, TWTY_STR32, c_.pattern))) return e;
      }
    }
    // The noise filter is only set when the option text is not empty.
    if (!options_.empty()) {
      const bool despeckle = options_.NumberOr("Despeckle=", 0) != 0;
      if (StepEnd e = s_.OnException(s_.Set(ICAP_NOISEFILTER, TWTY_INT32, despeckle ? TWNF_AUTO : TWNF_NONE))) return e;
    }
    if (StepEnd e = s_.OnException(s_.Set(ICAP_FILTER, TWTY_UINT16, c_.filter))) return e;
    // Threshold 0–100 becomes 0–255 by integer arithmetic: 50 gives 127.
    if (!c_.dynamic) return s_.OnException(s_.Set(ICAP_THRESHOLD, TWTY_FIX32, info_.Threshold * 255 / 100));
    return std::nullopt;
  }

  // Tries the requested resolution; on kResultBadValue it takes the first offered value above it
  // in the source's order, else, or when that set fails, the last offered value below it. Asking
  // 250 of 100, 150, 200, 300 gives 300.
  StepEnd Resolution() {
    TwainSession& session = s_.session();
    std::uint32_t last = session.SetValue(ICAP_XRESOLUTION, TWTY_FIX32, TWON_ONEVALUE, false,
                                          TwainFix32::Plain(info_.Xresolution));
    if (last == kResultBadValue) {
      std::vector<TwainFix32> offered;
      std::uint16_t type = 0;
      if (StepEnd e = s_.OnStatus(session.GetValues(ICAP_XRESOLUTION, &offered, &type))) return e;
      const auto set = [&](const TwainFix32& v) {
        return session.SetValue(ICAP_XRESOLUTION, TWTY_FIX32, TWON_ONEVALUE, false, v);
      };
      bool found = false;
      for (const TwainFix32& v : offered) {
        if (v.ToInt16() > info_.Xresolution) {
          last = set(v);
          found = true;
          break;
        }
      }
      if (!found || last != 0) {
        for (auto v = offered.rbegin(); v != offered.rend(); ++v) {
          if (v->ToInt16() < info_.Xresolution) {
            last = set(*v);
            break;
          }
        }
      }
    }
    // The result of the last set decides the step; if no offered value qualifies, the bad-value
    // result stands.
    return s_.OnStatus(last);
  }

  StepEnd LongDocuments() {
    // The requested length in 16.16 inches: yExtent 2200 at 200 dpi gives 11 inches.
    const TwainFix32 length = TwainFix32::Fixed(static_cast<std::int64_t>(info_.Window.yExtent) * 65536 / info_.Yresolution);
    TwainFix32 physical;
    std::uint16_t type = 0;
    if (StepEnd e = s_.AnyFailure(s_.session().GetCurrent(ICAP_PHYSICALHEIGHT, &physical, &type))) return e;
    // A length beyond the source's physical height turns on long-document mode and turns off the
    // length limit.
    if (length > physical) {
      if (StepEnd e = s_.OnException(s_.SetBool(kLongDocumentCap, true))) return e;
      if (StepEnd e = s_.OnException(s_.SetBool(kLengthLimitCap, false))) return e;
    }
    return std::nullopt;
  }

  // The window's extents are edge coordinates on entry and sizes from a zero origin on return; the
  // source's minimum width and height can enlarge them first.
  StepEnd Window() {
    _QPSCANWINDOW& w = info_.Window;
    info_.WidthBytes = RoundUp4(info_.WidthBytes);
    TwainFix32 minimum;
    std::uint16_t type = 0;
    if (s_.session().GetCurrent(ICAP_MINIMUMWIDTH, &minimum, &type) == 0) {
      const std::int32_t pixels = MinimumPixels(minimum, info_.Xresolution);
      // With a 350-pixel minimum and xPos 100, an xExtent below 450 becomes 450; WidthBytes
      // follows from PixelBits, e.g. 350 pixels at 1 bit give 44 bytes.
      if (static_cast<std::int64_t>(w.xExtent) - w.xPos < pixels) {
        info_.WidthPixels = pixels;
        w.xExtent = static_cast<std::int32_t>(static_cast<std::int64_t>(w.xPos) + pixels);
        info_.WidthBytes = RoundUp4((static_cast<std::int64_t>(pixels) * info_.PixelBits + 7) / 8);
      }
    }
    if (s_.session().GetCurrent(ICAP_MINIMUMHEIGHT, &minimum, &type) == 0) {
      const std::int32_t lines = MinimumPixels(minimum, info_.Yresolution);
      if (static_cast<std::int64_t>(w.yExtent) - w.yPos < lines) {
        info_.Lines = lines;
        w.yExtent = static_cast<std::int32_t>(static_cast<std::int64_t>(w.yPos) + lines);
      }
    }
    // Extents become sizes: xPos 100 and xExtent 1800 give a width of 1700, sent as a frame from 0
    // to 8.5 inches at 200 dpi.
    w.yExtent = static_cast<std::int32_t>(static_cast<std::int64_t>(w.yExtent) - w.yPos);
    w.xExtent = static_cast<std::int32_t>(static_cast<std::int64_t>(w.xExtent) - w.xPos);
    w.yPos = 0;
    w.xPos = 0;
    TW_FRAME frame{};
    frame.Right = Inches(w.xExtent, info_.Xresolution);
    frame.Bottom = Inches(w.yExtent, info_.Yresolution);
    return s_.OnException(s_.session().SetImageLayout(frame, 1, 1, 1));
  }

  // Either AutoBack bit of 0x300 turns on ultrasonic detection, stopping and waiting when
  // ScanDirection is non-zero; otherwise detection is set to 0 in an array container.
  StepEnd DoubleFeed() {
    if ((info_.AutoBack & 0x300) != 0) {
      if (StepEnd e = s_.OnException(s_.Set(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWDF_ULTRASONIC))) return e;
      const std::uint16_t response = info_.ScanDirection != 0 ? TWDP_STOPANDWAIT : TWDP_STOP;
      return s_.OnException(s_.Set(CAP_DOUBLEFEEDDETECTIONRESPONSE, TWTY_UINT16, response));
    }
    return s_.OnException(
        s_.session().SetValue(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWON_ARRAY, true, TwainFix32::Plain(0)));
  }

  // RotateImage=4 asks only for automatic rotation and skips the rest; 1 to 3 give 90, 180 or 270
  // degrees and any other value 0. FlipBackSide= is sent only when present and not negative.
  StepEnd Rotation() {
    const std::int32_t rotate = options_.NumberOr("RotateImage=", 0);
    if (rotate == 4) return s_.OnException(s_.SetBool(ICAP_AUTOMATICROTATE, true));
    const std::int32_t degrees = rotate >= 1 && rotate <= 3 ? rotate * 90 : 0;
    if (StepEnd e = s_.OnException(s_.Set(ICAP_ROTATION, TWTY_FIX32, degrees))) return e;
    const std::optional<std::int32_t> flip = options_.Number("FlipBackSide=");
    if (flip && *flip >= 0) return s_.OnException(s_.SetBool(kBackFlipCap, *flip != 0));
    return std::nullopt;
  }

  // Overscan comes from bit 11 of AutoBack. Grey builds one table from channel 0 and repeats it,
  // colour builds channels 1 to 3; each element holds the index and three values. Other pixel
  // types send no curve.
  StepEnd ResponseCurves() {
    if (StepEnd e = s_.OnException(s_.Set(ICAP_OVERSCAN, TWTY_UINT16, (info_.AutoBack >> 11) & 1))) return e;
    TW_ELEMENT8 elements[kToneEntries];
    if (c_.pixel_type == TWPT_GRAY) {
      std::uint8_t table[kToneEntries] = {};
      s_.wrap().BuildToneTable(0, &info_, table, kToneEntries);
      ApplyVrsTuning(table, info_.Intensity, info_.Contrast);
      for (std::uint32_t i = 0; i < kToneEntries; ++i) {
        elements[i] = {static_cast<TW_UINT8>(i), table[i], table[i], table[i]};
      }
      return s_.OnException(s_.session().SetGrayResponse(elements));
    }
    if (c_.pixel_type == TWPT_RGB) {
      std::uint8_t tables[3][kToneEntries] = {};
      for (std::int32_t channel = 1; channel <= 3; ++channel) {
        s_.wrap().BuildToneTable(channel, &info_, tables[channel - 1], kToneEntries);
        ApplyVrsTuning(tables[channel - 1], info_.Intensity, info_.Contrast);
      }
      for (std::uint32_t i = 0; i < kToneEntries; ++i) {
        elements[i] = {static_cast<TW_UINT8>(i), tables[0][i], tables[1][i], tables[2][i]};
      }
      return s_.OnException(s_.session().SetRgbResponse(elements));
    }
    return std::nullopt;
  }

  ConfigureSteps s_;
  _QPSCANINFO& info_;
  OptionText options_;
  Choices c_;
};

}  // namespace

std::uint32_t CTWAINwrap::Configure(_QPSCANINFO* info) {
  TwainSession* session = Session();
  // A missing session or record fails before anything is sent to the source.
  if (session == nullptr || info == nullptr) return QPHARDWARE_STATUS_FAIL;
  // The length and window steps divide by the resolutions.
  if (info->Xresolution <= 0 || info->Yresolution <= 0) return QPHARDWARE_STATUS_FAIL;
  return ConfigureRun(*this, *session, *info).Run();
}

}  // namespace pw::qppw5150
