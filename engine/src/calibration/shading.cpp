// DoCalibration: the host shading calibration that a scan runs before its image data flows.
#include <new>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_dumps.h"
#include "calibration/calibration_format.h"
#include "calibration/shading_gains.h"
#include "debug_log/debug_log.h"
#include "model/scanner.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// A format whose image the host cannot take apart counts as a failed calibration.
constexpr std::uint32_t kErrorCalibrationFailed = 2020;

// Scan methods up to this value run ProcessEndoserData after a successful calibration, and its
// result becomes the calibration's.
constexpr std::uint32_t kLastEndorserScanMethod = 10;

// Gain 0x4000 becomes the bytes 00 40: low byte first.
std::vector<std::uint8_t> LittleEndianBytes(const std::vector<std::uint16_t>& gains) {
  std::vector<std::uint8_t> bytes(2 * gains.size());
  for (std::size_t i = 0; i < gains.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(gains[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(gains[i] >> 8);
  }
  return bytes;
}

// Three planes of 2 x W bytes (qualifiers 0, 1, 2, each after the one before
// succeeded), or the first plane alone with qualifier 2.
bool SendShading(IoObject& io, const ShadingLayout& layout, const std::vector<std::uint8_t>& table, bool three_planes) {
  // One plane holds W 16-bit gains.
  const std::uint32_t plane = 2 * layout.width;
  if (!three_planes) return io.Send(table.data(), plane, data_type::kShading, 2);
  for (std::uint16_t q = 0; q < 3; ++q) {
    // Plane q starts q x 2W bytes into the table; a failed send stops the rest.
    if (!io.Send(table.data() + q * plane, plane, data_type::kShading, q)) return false;
  }
  return true;
}

// The steps that need the image; false ends the calibration with 0.
bool CalibrateFromImage(IoObject& io, const CScanner& model, const ScanJobState& job, const CalibrationFormat& format) {
  ShadingLayout layout;
  // The layout needs the format and whether the image holds three channels per pixel; a layout
  // that cannot be made sets 2020 on the transport.
  if (!ShadingLayout::Make(format, UsesPerChannelData(model, job.IOScanParameter, format.flags), &layout)) {
    LogMessage(1, "Calibration format unusable: W=%u B=%u L=%u", static_cast<unsigned>(format.width),
               static_cast<unsigned>(format.bytes_per_sample), static_cast<unsigned>(format.lines));
    io.set_error(kErrorCalibrationFailed);
    return false;
  }

  std::vector<std::uint8_t> image;
  try {
    // The image size comes from the device's format, so a failed allocation is caught and reported
    // as a status pair instead of escaping.
    image.resize(layout.image_bytes);
  } catch (const std::bad_alloc&) {
    SetStatusPair(kPairAllocationFailed);
    return false;
  }
  LogMessage(1, "Calibration data");
  // Per-channel images are read under their own data type.
  const std::uint8_t image_type = layout.per_channel ? data_type::kCalibrationImagePerChannel
                                                     : data_type::kCalibrationImage;
  // A failed read leaves the transport's own error in place.
  if (!io.Read(image.data(), layout.image_bytes, image_type, 0)) return false;
  if (DebugLevel() >= 2) DumpCalibrationImage(format, layout, image.data());

  std::vector<std::uint8_t> table;
  try {
    // The one-channel target comes from the AP parameters' filter, not from the adjusted IO
    // parameters.
    table = LittleEndianBytes(ComputeShadingGains(layout, format, job.APScanParameter.ColorFilter, image.data()));
  } catch (const std::bad_alloc&) {
    SetStatusPair(kPairAllocationFailed);
    return false;
  }
  // The image is released before the send, so both buffers are not held through the transfer.
  image = {};

  LogMessage(1, "Calibration send");
  // Three planes need per-channel data and the format's flag; otherwise only the first plane goes
  // out.
  const bool three_planes = layout.per_channel && (format.flags & kFlagThreePlanes) != 0;
  const bool sent = SendShading(io, layout, table, three_planes);
  // The gains are dumped whether or not the send succeeded.
  if (DebugLevel() >= 1) DumpShadingGains(layout, table, three_planes);
  return sent;
}

}  // namespace

bool DoCalibration(IoObject& io, const CScanner& model, const ScanJobState& job, const ScanParameter& scan) {
  LogMessage(1, "=>DoCalibration");
  std::uint8_t raw_format[kCalibrationFormatSize] = {};
  // The format is read first; a failed read ends the calibration before any image is requested.
  if (!io.Read(raw_format, sizeof raw_format, data_type::kCalibration, 0)) return false;
  const CalibrationFormat format = CalibrationFormat::Parse(raw_format);

  const ScanParameter& current = job.IOScanParameter;
  // A preview skips calibration unless the format reports it done, and a format reporting it not
  // needed skips it always; both count as success.
  if (((current.ExtScanParam & pw5150::kExtPreview) != 0 && format.state != kCalibrationStateDone) ||
      format.state == kCalibrationNotNeeded) {
    LogMessage(1, "=>Calibration is not need");
    return true;
  }

  bool result = CalibrateFromImage(io, model, job, format);
  // Endorser processing runs only after a successful calibration.
  if (result && scan.ScanMethod <= kLastEndorserScanMethod) result = io.ProcessEndoserData();
  LogMessage(1, "<=DoCalibration ret=%d", result ? 1 : 0);
  return result;
}

}  // namespace pw::engine
