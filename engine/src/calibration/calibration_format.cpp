// Reading the calibration format and the image layout it announces.
#include "calibration/calibration_format.h"

#include "host/wire_words.h"

namespace pw::engine {

CalibrationFormat CalibrationFormat::Parse(const std::uint8_t* bytes) {
  namespace f = calibration_format;
  CalibrationFormat format;
  format.width = GetBe16(bytes + f::kWidth);
  format.bytes_per_sample = bytes[f::kBytesPerSample];
  format.lines = bytes[f::kLines];
  format.state = bytes[f::kState];
  format.flags = bytes[f::kFlags];
  for (std::size_t c = 0; c < format.targets.size(); ++c) format.targets[c] = GetBe16(bytes + f::kTargets + 2 * c);
  return format;
}

bool ShadingLayout::Make(const CalibrationFormat& format, bool per_channel, ShadingLayout* out) {
  ShadingLayout layout;
  layout.per_channel = per_channel;
  layout.width = format.width;
  layout.bytes_per_sample = format.bytes_per_sample;
  layout.samples = per_channel ? 3u * format.width : format.width;
  layout.column_lines = per_channel ? format.lines / 3u : format.lines;
  layout.image_bytes = layout.bytes_per_sample * layout.width * format.lines;
  // The device's answer sizes every buffer: only shapes the arithmetic below
  // can walk without leaving the image are taken.
  if (layout.width == 0 || layout.column_lines == 0) return false;
  if (layout.bytes_per_sample != 1 && layout.bytes_per_sample != 2) return false;
  *out = layout;
  return true;
}

}  // namespace pw::engine
