// CheckScanParameter: the rules of a scan against what the device announces.
#include "job/scan_parameter_check.h"

#include <optional>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "scan/job_control.h"

namespace pw::engine {

namespace {

// A bit of INQUIRY data byte `index`.
struct InquiryBits {
  // Not owned; the caller supplies all the bytes that are indexed (160 per the header). Bit 0 is
  // the lowest bit.
  const std::uint8_t* data;
  bool Bit(std::size_t index, int bit) const { return (data[index] >> bit) & 1; }
};

// Both multifeed flags together; FindScanParameterFault rejects a record that sets both.
constexpr std::uint16_t kExtStopAndContinueMultifeed = pw5150::kExtStopOnMultifeed | pw5150::kExtContinueOnMultifeed;

// The bit depth a mode's test is made with (step 1); empty: no depth the
// device can confirm. Sets `fault` for a mode the device refuses outright.
std::optional<unsigned> DepthToTest(const ScanParameter& p, InquiryBits inq, const CScanner& model,
                                    const char** fault) {
  // When bit 6 of byte 60 is clear, both lambdas return empty, and DepthSupported then refuses
  // every mode.
  const bool depth_reported = inq.Bit(60, 6);
  const auto gray_depth = [&]() -> std::optional<unsigned> {
    if (depth_reported) return p.BitPerPixel;
    return std::nullopt;
  };
  const auto colour_depth = [&]() -> std::optional<unsigned> {
    // Colour depth is per channel: 24 bits tests 8, while 32 bits gives empty because it is not a
    // multiple of 3.
    if (depth_reported && p.BitPerPixel % 3 == 0) return p.BitPerPixel / 3u;
    return std::nullopt;
  };
  switch (p.ScanMode) {
    case 0:
    case 1:
    case 2:
      return gray_depth();
    case 3:
    case 4:
      return colour_depth();
    case 6: {
      const bool ycc = model.HasCapability(kCapabilityYccPath7) || model.HasCapability(kCapabilityYccPath1) || model.HasCapability(kCapabilityYccPath2) ||
                       model.HasCapability(kCapabilityYccPath3) || model.HasCapability(kCapabilityYccPath4) || inq.Bit(128, 6) || inq.Bit(129, 7);
      // The depth is still returned when a fault is set; the caller tests the fault first, so the
      // fault's message wins.
      if (!ycc) *fault = "Not support R2 YCC";
      else if (p.CompressionArgument != 0) *fault = "Not support R2 YCC compression argument";
      return colour_depth();
    }
    case 7:
    case 8:
    case 9:
    case 10: {
      const std::uint8_t q = p.CompressionArgument;
      if (!inq.Bit(129, 3)) *fault = "Not support D2 JPEG";
      else if (p.BitPerPixel != 24) *fault = "Not supported BitsPerPixel for D2 JPEG(Color mode)";
      else if (!(q <= 100 || (q >= 128 && q <= 131))) *fault = "Not support D2 Jpeg compression argument";
      return colour_depth();
    }
    case 11:
      if (!inq.Bit(129, 3)) *fault = "Not support D2 JPEG";
      else if (p.BitPerPixel != 8) *fault = "Not supported BitsPerPixel for D2 JPEG(Gray mode)";
      return gray_depth();
    default:
      *fault = "Unknown scan mode";
      return std::nullopt;
  }
}

bool DepthSupported(std::optional<unsigned> depth, const ScanParameter& p, InquiryBits inq) {
  if (!depth) return false;
  switch (*depth) {
    case 1: return inq.Bit(61, 7);
    // Depth 4 also passes in kScanModeYcc, even without bit 6 of byte 61.
    case 4: return inq.Bit(61, 6) || p.ScanMode == pw5150::kScanModeYcc;
    case 6: return inq.Bit(61, 5);
    case 8: return inq.Bit(61, 4);
    case 10: return inq.Bit(61, 3);
    case 12: return inq.Bit(61, 2);
    case 16: return inq.Bit(61, 1);
    // Any other depth, such as 2 or 24, is refused.
    default: return false;
  }
}

bool MethodSupported(std::uint8_t method, const std::uint8_t* inquiry) {
  // Byte 62 carries the method flags; methods 2 and 3 share one bit, as do 4 and 5. Any set bit
  // under the mask converts to true.
  const std::uint8_t sources = inquiry[62];
  switch (method) {
    case 0: return sources & 0xA0;
    case 1: return sources & 0x70;
    case 2:
    case 3: return sources & 0x08;
    case 4:
    case 5: return sources & 0x04;
    default: return false;
  }
}

}  // namespace

const char* FindScanParameterFault(const ScanParameter& p, const std::uint8_t* inquiry, const CScanner& model) {
  const InquiryBits inq{inquiry};
  const char* fault = nullptr;

  const std::optional<unsigned> depth = DepthToTest(p, inq, model, &fault);
  if (fault) return fault;
  if (!DepthSupported(depth, p, inq)) return "Device does not support this scan mode or bit per pixel.";

  if (!MethodSupported(p.ScanMethod, inquiry)) return "Device does not support this scan method";

  // Byte 38 counts hundreds of dpi: a value of 6 gives a 600 ceiling, so an XRes of 1200 fails.
  const unsigned max_resolution = 100u * inquiry[38];
  if (p.XRes > max_resolution || p.YRes > max_resolution) return "Resolution exceed device's resolution";
  // Equal resolutions always pass this test; different ones need bit 0 of byte 50.
  if (p.XRes != p.YRes && !inq.Bit(50, 0)) return "Device does not support X/Y resolution different";

  // The model's pixel multiple is this same table, and it answers 1 where the
  // device reports 0 (no constraint) so that no test here divides by zero.
  const std::uint32_t pixel_unit = model.GetPixelAlignment(p);
  // kScanModeYcc records need an even line count; every other mode accepts any count.
  const std::uint32_t line_unit = p.ScanMode == pw5150::kScanModeYcc ? 2 : 1;
  if (p.PixelNum % pixel_unit != 0) return "Pixel boundary is error";

  // A page of unknown length has no count to test: the job reads to the page end.
  if (!IsLengthUnknown(p)) {
    const std::uint32_t lines = LongLineNum(p);
    // The line-count ceiling applies only to the feeder duplex method.
    if (p.ScanMethod == pw5150::kScanMethodFeederDuplex && lines > 0x7FFFFFFFu) return "Line count is too large";
    if (lines % line_unit != 0) return "Line boundary is error";
  }

  const std::uint8_t duplex_format = model.GetDuplexFormat(p);
  // Duplex formats 4 and 5 refuse both continuous scanning and the transfer of both sides.
  if ((duplex_format == 4 || duplex_format == 5) && p.ScanMethod == pw5150::kScanMethodFeederDuplex) {
    if (p.ExtScanParam & pw5150::kExtContinuousScan)
      return "Device Duplex mode in simplex flow --> Can not do duplex continuous scan";
    if (p.ExtScanParam & pw5150::kExtTransferBothSides)
      return "Device Duplex mode in simplex flow --> Can not transfer both side in duplex mode";
  }

  // A record may set either multifeed flag, but not both.
  if ((p.ExtScanParam & kExtStopAndContinueMultifeed) == kExtStopAndContinueMultifeed)
    return "Set Continue Scan and Stop Scan if multi feed. Logic Error";

  // Either of the two low bits of the style needs bit 1 of byte 133.
  if ((p.IntelligentMultiFeedStyle & 0x03) && !inq.Bit(133, 1))
    return "Firmware does not support intelligent multi feed but AP set it.";

  return nullptr;
}

bool CheckScanParameter(const ScanParameter& p) {
  const CScanner* model = CurrentModel();
  // Without a model, the message is logged and refused in the same way as any rule fault.
  const char* fault = model ? FindScanParameterFault(p, Engine().inquiry.data(), *model) : "No scanner is open";
  if (fault) {
    LogMessage(1, "Check Scan Parameter error = %s", fault);
    return false;
  }
  return true;
}

}  // namespace pw::engine
