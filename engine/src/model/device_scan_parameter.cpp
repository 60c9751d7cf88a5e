// The device's scan parameters derived from the application's, and what the host must do afterwards.
//
// The device scans 300 or 600 dpi and a few pixel formats natively; anything
// else is scanned at a native setting and repaired on the host by the plans
// (cuts, paddings, a scale stage, a grey conversion).
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "debug_log/debug_log.h"
#include "model/capabilities.h"
#include "model/color_transfer_type.h"
#include "model/inquiry_view.h"
#include "model/scanner_family.h"
#include "model/sensor_width.h"
#include "pw5150/nvm_data.h"

namespace pw::engine {

namespace {

// Edge offsets (1/600 inch) beyond these are taken for an unset or damaged NVM.
constexpr std::int32_t kMaxLeadingEdge = 1800;
constexpr std::int32_t kMaxSideEdge = 600;
constexpr std::uint8_t kMaxBackgroundLines = 100;
// A known line count never becomes the unknown-length marker.
constexpr std::uint64_t kMaxLineCount = 0xFFFFFFFEu;
constexpr std::uint64_t kMaxLength = 0xFFFFFFFFu;

std::uint32_t Saturate(std::uint64_t value, std::uint64_t limit) {
  return static_cast<std::uint32_t>(std::min(value, limit));
}

std::int32_t ToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

bool Outside(std::int16_t value, std::int32_t limit) { return value < -limit || value > limit; }

// Moves one side's window right by `shift` device pixels; where the device
// window cannot follow, padding bytes (three per colour pixel) stand in.
void ShiftSide(SideWindow& side, std::int64_t shift) {
  const std::int64_t left = side.cut_left;
  const std::int64_t right = side.cut_right;
  if (left + shift < 0 || right - shift < 0) {
    const std::int64_t smaller = std::min(static_cast<std::uint32_t>(side.cut_left),
                                          static_cast<std::uint32_t>(side.cut_right));
    shift = shift > 0 ? smaller : -smaller;
  }
  if (left + shift < 0) {
    side.cut_left = 0;
    side.left_padding = ToInt32(3 * -(left + shift));
  } else {
    side.cut_left = ToInt32(left + shift);
  }
  if (right - shift < 0) {
    side.cut_right = 0;
    side.right_padding = ToInt32(3 * -(right - shift));
  } else {
    side.cut_right = ToInt32(right - shift);
  }
}

}  // namespace

void CScannerFamily::MakeDeviceScanParameter() {
  const ScanParameter& a = application_parameter_;
  ScanParameter& p = device_parameter_;
  p = a;
  length_unknown_ = IsLengthUnknown(a);
  long_line_count_ = LongLineNum(a);
  long_length_ = LongLength(a);
  extra_lines_ = 0;
  cut_top_ = 0;
  geometry_ = DeviceGeometry{};

  ResetBackgroundLines();
  if (p.ScanMethod == pw5150::kScanMethodFeederRear && HasCapability(kCapabilityRearSendsBothSides)) {
    p.ExtScanParam |= pw5150::kExtTransferBothSides;
    p.ScanMethod = 4;
    LogMessage(1, "Device does not support rear page reset to duplex to simulate");
  }
  TakeEdgeOffsets();
  scale_needed_ = false;
  bool recompute = MapResolution();
  if (p.ScanMode == pw5150::kScanModeLineArt || p.ScanMode == pw5150::kScanModeHalftone) {
    // Line art and halftone are made on the host from 8-bit grey.
    p.ScanMode = 2;
    p.BitPerPixel = 8;
    p.HTPatternNo = 0;
    recompute = true;
  }
  // The multiple the application's own line must keep.
  const std::uint32_t alignment = InquiryPixelAlignment(a);
  if (recompute) RecomputeWidthAndLines(alignment);
  CompensateLeadingEdge();
  if (p.ScanMode == 4) ApplyColorTransferType();
  geometry_.rear.cut_left = geometry_.front.cut_left;
  geometry_.rear.cut_right = geometry_.front.cut_right;
  const std::uint32_t type = ColorTransferType();
  if ((p.ScanMode == 4 || p.ScanMode == 12) &&
      (type == kColorTransferFullWidth || type == kColorTransferHostPack || type == kColorTransferYccHostPack)) {
    // The side edges are in 1/600 inch; C++ division truncates toward zero.
    ShiftSide(geometry_.front, std::int64_t{geometry_.front_side_offset} * p.XRes / 600);
    ShiftSide(geometry_.rear, std::int64_t{geometry_.rear_side_offset} * p.XRes / 600);
  }
  SimulateContinuousScan();
  AlignLineCount();
  StoreLongCounts();
}

void CScannerFamily::ResetBackgroundLines() {
  ScanParameter& p = device_parameter_;
  if (!HasCapability(kCapabilityBackgroundLinesReset) || (InquiryByte(95) & 0x04) == 0) return;
  if (p.byBackgroundLines == 0) {
    if (p.ScanMode <= 5) {
      p.byBackgroundLines = 1;
    } else if (p.ScanMode == pw5150::kScanModeYcc || p.ScanMode == 12) {
      p.byBackgroundLines = 2;
    }
    LogMessage(1, "Reset Background Line to %d", p.byBackgroundLines);
  } else if (p.byBackgroundLines > kMaxBackgroundLines) {
    p.byBackgroundLines = kMaxBackgroundLines;
    LogMessage(1, "Reset Background Line to %d", p.byBackgroundLines);
  }
}

void CScannerFamily::TakeEdgeOffsets() {
  pw5150::NVMData nvm;
  static_assert(sizeof nvm == kNvmCopySize);
  std::memcpy(&nvm, nvm_copy_.data(), sizeof nvm);
  if (Outside(nvm.LeadingEgdeADFFrontPage, kMaxLeadingEdge) || Outside(nvm.LeadingEdgeADFRearPage, kMaxLeadingEdge) ||
      Outside(nvm.SideEdgeADFFrontPage, kMaxSideEdge) || Outside(nvm.SideEdgeADFRearPage, kMaxSideEdge)) {
    // Out of range means unset or damaged: no edge compensation at all.
    nvm_copy_.fill(0);
    std::memset(&nvm, 0, sizeof nvm);
  }
  geometry_.leading_offset = std::int32_t{nvm.LeadingEdgeADFRearPage} - nvm.LeadingEgdeADFFrontPage;
  geometry_.front_side_offset = nvm.SideEdgeADFFrontPage;
  geometry_.rear_side_offset = nvm.SideEdgeADFRearPage;
}

// Maps the resolution and width to ones the device scans. True when the
// width and line count must be computed again.
bool CScannerFamily::MapResolution() {
  ScanParameter& p = device_parameter_;
  if (p.ScanMode == 4) {
    if (p.XRes == 300 || p.XRes == 600) {
      // Native: only a window wider than the sensor is narrowed and scaled.
      const std::uint16_t widest = static_cast<std::uint16_t>(SensorPixels(p.XRes));
      if (p.PixelNum > widest) {
        p.PixelNum = widest;
        scale_needed_ = true;
      }
      return false;
    }
    if (p.XRes < 300) {
      p.XRes = 300;
      p.YRes = p.YRes <= 150 ? 150 : p.YRes <= 200 ? 200 : 300;
    } else {
      p.XRes = p.YRes = 600;
    }
    scale_needed_ = true;
    return true;
  }
  if (p.XRes == 300 || p.XRes == 600) return false;
  if (p.XRes < 300) {
    p.XRes = 300;
    p.YRes = p.ScanMethod == pw5150::kScanMethodFlatbed ? 300 : p.YRes <= 200 ? 200 : 300;
  } else {
    p.XRes = p.YRes = 600;
  }
  scale_needed_ = true;
  return true;
}

void CScannerFamily::RecomputeWidthAndLines(std::uint32_t alignment) {
  ScanParameter& p = device_parameter_;
  std::uint32_t width = (std::uint32_t{p.XRes} * p.Width / 300) % 65536;
  width = width / alignment * alignment;
  if (!scale_needed_) {
    if (p.XRes == application_parameter_.XRes && width >= p.PixelNum) {
      // The device line is wider than asked: the rest is cut on the right.
      geometry_.front.cut_right += static_cast<std::int32_t>(width - p.PixelNum);
    } else {
      scale_needed_ = true;
    }
  }
  p.PixelNum = static_cast<std::uint16_t>(width);
  if (!length_unknown_) long_line_count_ = Saturate(std::uint64_t{p.YRes} * long_length_ / 300, kMaxLineCount);
}

// Duplex: the side whose leading edge the device sees later is cut at its
// top, and the window grows by that much so that neither side loses lines.
void CScannerFamily::CompensateLeadingEdge() {
  const ScanParameter& p = device_parameter_;
  if (p.ScanMethod != pw5150::kScanMethodFeederDuplex) {
    geometry_.leading_direction = 0;
    return;
  }
  geometry_.leading_direction = -static_cast<double>(geometry_.leading_offset) / 600.0;
  const std::uint32_t v = static_cast<std::uint32_t>(std::abs(geometry_.leading_offset)) / 2;
  if (v == 0) return;
  cut_top_ = Saturate(std::uint64_t{v} * p.YRes / 300, kMaxLineCount);
  if (length_unknown_) return;
  long_length_ = Saturate(std::uint64_t{long_length_} + v, kMaxLength);
  long_line_count_ = Saturate(std::uint64_t{long_line_count_} + cut_top_, kMaxLineCount);
}

void CScannerFamily::ApplyColorTransferType() {
  ScanParameter& p = device_parameter_;
  const std::uint32_t type = ReadColorTransferType(p.XRes);
  SetColorTransferType(type);
  if (type == kColorTransferYcc || type == kColorTransferYccHostPack) {
    p.ScanMode = 12;
    p.BitPerPixel = 16;
    p.CompressionArgument = 0;
    LogMessage(1, "Reset Scan Mode to Bolt YCC4:2:2");
  }
  if (type == kColorTransferFullWidth || type == kColorTransferHostPack || type == kColorTransferYccHostPack) {
    ResetWidthToSensor();
  }
}

// The device scans the whole sensor line; the host cuts the window out of it.
void CScannerFamily::ResetWidthToSensor() {
  ScanParameter& p = device_parameter_;
  const std::uint32_t sensor_pixels = SensorPixels(p.XRes);
  // Signed: a window reaching past the sensor gives a negative cut, which the
  // side shift then moves back onto the sensor, never a wrapped one.
  const std::int64_t left = std::int64_t{p.XRes} * p.Left / 300;
  const std::int64_t right = (std::int64_t{kSensorWidth} - p.Left) * p.XRes / 300 - p.PixelNum;
  geometry_.front.cut_left = ToInt32(geometry_.front.cut_left + left);
  geometry_.front.cut_right = ToInt32(geometry_.front.cut_right + right);
  p.PixelNum = static_cast<std::uint16_t>(sensor_pixels);
  p.Left = 0;
  p.Width = static_cast<std::uint16_t>(kSensorWidth);
  LogMessage(1, "Reset width to %d CV unit / %d pixels", static_cast<int>(kSensorWidth),
             static_cast<int>(sensor_pixels));
}

void CScannerFamily::SimulateContinuousScan() {
  ScanParameter& p = device_parameter_;
  if (!(HasCapability(kCapabilityContinuousScan) || HasCapability(kCapabilitySheetInPlace)) || (p.ExtScanParam & pw5150::kExtContinuousScan) == 0) return;
  p.Top = 0;
  if (length_unknown_) return;
  long_length_ = InquiryWord(87);  // ADFMaxLength
  long_line_count_ = Saturate(std::uint64_t{long_length_} * p.YRes / 300, kMaxLineCount);
  LogMessage(1, "Simulate continuous scan: reset length to %d/%dLine", static_cast<int>(long_length_),
             static_cast<int>(long_line_count_));
}

void CScannerFamily::AddExtraLines(std::uint32_t lines) {
  const std::uint32_t before = long_line_count_;
  long_line_count_ = Saturate(std::uint64_t{long_line_count_} + lines, kMaxLineCount);
  extra_lines_ += long_line_count_ - before;
}

void CScannerFamily::AlignLineCount() {
  ScanParameter& p = device_parameter_;
  const bool halves = p.ScanMode == pw5150::kScanModeYcc || p.ScanMode == 12;
  if (!length_unknown_) {
    const std::uint32_t n = GetLineAlignment();
    if (n > 1 && long_line_count_ % n != 0) AddExtraLines(n - long_line_count_ % n);
    if (halves && long_line_count_ % 2 != 0) AddExtraLines(1);
  }
  // Paired lines: an odd background count grows by one, or, at the byte's
  // end, gives one up.
  if (halves && p.byBackgroundLines % 2 != 0) {
    p.byBackgroundLines = p.byBackgroundLines == 0xFF ? 0xFE : static_cast<std::uint8_t>(p.byBackgroundLines + 1);
  }
}

void CScannerFamily::StoreLongCounts() {
  ScanParameter& p = device_parameter_;
  // An unknown length stays unknown: the device record keeps what was given.
  if (length_unknown_) return;
  p.LineNum = static_cast<std::uint16_t>(long_line_count_);
  p.HiWordLineNum = static_cast<std::uint16_t>(long_line_count_ >> 16);
  p.Length = static_cast<std::uint16_t>(long_length_);
  p.HiWordLength = static_cast<std::uint16_t>(long_length_ >> 16);
}

}  // namespace pw::engine
