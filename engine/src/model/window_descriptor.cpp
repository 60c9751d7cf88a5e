// The SET WINDOW descriptor: a scan's parameters as the device reads them, 71 bytes.
#include <cstdint>

#include "debug_log/debug_log.h"
#include "host/wire_words.h"
#include "model/capabilities.h"
#include "model/inquiry_view.h"
#include "model/scanner.h"

namespace pw::engine {

namespace {

// The descriptor's numbers are big-endian; a 16-bit field takes the low half of `value`.
void Put16(WindowDescriptor& d, std::size_t at, std::uint32_t value) {
  // Values above 0xFFFF lose their high half here, so wider counts put their next byte elsewhere,
  // as bytes 59 and 60 do.
  PutBe16(d.data() + at, static_cast<std::uint16_t>(value));
}

void Put32(WindowDescriptor& d, std::size_t at, std::uint32_t value) { PutBe32(d.data() + at, value); }

bool Bit(std::uint32_t flags, unsigned bit) { return (flags >> bit) & 1u; }


// Modes 0, 1 and 2 pass through, 11 reads as 2, and the three-channel modes read as 5. Any other
// mode, including 3, reads as 0.
std::uint8_t ImageComposition(std::uint8_t mode) {
  switch (mode) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: case 6: case 7: case 8: case 9: case 10: case 12: return 5;
    case 11: return 2;
    default: return 0;
  }
}

// Bits per channel: modes 2 and 4 report 16 only at 16 and 48 bits, modes 6 to 12 are always 8,
// and unlisted modes pass BitPerPixel through.
std::uint8_t BitsPerPixel(const ScanParameter& p) {
  switch (p.ScanMode) {
    case 0:
    case 1: return 1;
    case 2: return p.BitPerPixel == 16 ? 16 : 8;
    case 4: return p.BitPerPixel == 48 ? 16 : 8;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: return 8;
    default: return p.BitPerPixel;
  }
}

std::uint8_t Compression(const ScanParameter& p) {
  switch (p.ScanMode) {
    case 6: return 1;
    // For these modes, ext bit 0 chooses between 3 and 2; modes without a case send 0.
    case 7: case 8: case 9: case 10: case 11: return Bit(p.ExtScanParam, 0) ? 3 : 2;
    case 12: return 4;
    default: return 0;
  }
}

std::uint8_t CompressionDetail(std::uint8_t mode) {
  switch (mode) {
    case 7: return 1;
    case 8: return 2;
    case 9: return 3;
    case 10: case 11: return 4;
    case 12: return 1;
    default: return 0;
  }
}

// Byte 42: source, and the colour channel of one-channel scans.
std::uint8_t SourceAndFilter(const ScanParameter& p) {
  // 0x40 is always set, and the listed methods add 0x80. Three-channel modes return before the
  // filter is looked at, so only one-channel scans carry it. Example: mode 2 with filter 2 gives
  // 0x50, or 0xD0 with method 1.
  std::uint8_t value = 0x40;
  switch (p.ScanMethod) {
    case 1: case 4: case 5: case 11: case 12: case 13: value |= 0x80; break;
    default: break;
  }
  switch (p.ScanMode) {
    case 3: case 4: case 7: case 8: case 9: case 10: case 12: return value | 0x20;
    default: break;
  }
  // Filters 0 and 4 both give 0x30, and a filter above 4 adds nothing.
  switch (p.ColorFilter) {
    case 0: return value | 0x30;
    case 1: return value | 0x08;
    case 2: return value | 0x10;
    case 3: return value | 0x18;
    case 4: return value | 0x30;
    default: return value;
  }
}

bool IsThreeChannelMode(std::uint8_t mode) {
  switch (mode) {
    case 4: case 6: case 7: case 8: case 9: case 10: case 12: return true;
    default: return false;
  }
}

}  // namespace

void CScanner::GetWindowDescriptor(WindowDescriptor& d, const ScanParameter& p) const {
  LogMessage(1, "=>CScanner::GetWindowDescriptor");
  // Every byte not set below stays 0, so nothing carries over from an earlier call.
  d.fill(0);
  const std::uint32_t ext = p.ExtScanParam;
  const std::uint32_t ext2 = p.ExtScanParam2;
  const std::uint8_t method = p.ScanMethod;
  const bool batch = p.EnableBatchScan != 0;

  Put16(d, 2, p.XRes);
  Put16(d, 4, p.YRes);
  // The device counts the window in 1/1200 inch; windows flagged with ext bit 6
  // are already given in 1/600 inch.
  auto geometry = [&](std::uint32_t value) { return Bit(ext, 6) ? value / 2 : value * 4; };
  // Example: a Left of 300 becomes 1200, or with ext bit 6 a Left of 600 becomes 300.
  Put32(d, 6, geometry(p.Left));
  Put32(d, 10, geometry(p.Top));
  Put32(d, 14, geometry(p.Width));
  Put32(d, 18, geometry(p.Length));
  d[22] = d[23] = d[24] = 0x80;
  d[25] = ImageComposition(p.ScanMode);
  d[26] = BitsPerPixel(p);
  // The pattern goes out zero-based: HTPatternNo 3 is sent as 2. Pattern 0 or any non-halftone
  // mode sends 0.
  Put16(d, 27, p.ScanMode == pw5150::kScanModeHalftone && p.HTPatternNo != 0 ? p.HTPatternNo - 1u : 0u);
  // 0x03 is always set, and 0x80 is added only when Invert is exactly 1.
  d[29] = 0x03 | (p.Invert == 1 ? 0x80 : 0x00);
  d[32] = Compression(p);
  d[33] = CompressionDetail(p.ScanMode);
  Put16(d, 34, p.wPaperLength);
  // Ext2 bits 29 and 26 set 0x80 here only while bit 27 is clear. With bit 27 set, the 0x80 goes
  // to byte 70 instead.
  if (Bit(ext2, 29) && !Bit(ext2, 27) && Bit(ext2, 26)) d[39] |= 0x80;
  if (Bit(ext2, 23)) d[39] |= 0x10;
  if (Bit(ext2, 22)) d[39] |= 0x08;
  d[40] = 0xFF;
  d[41] = 0x1D;
  d[42] = SourceAndFilter(p);
  d[43] = 0xFF;

  // Colour modes count all three channels. Example: 2550 pixels at 8 bits in mode 4 give 7650
  // bytes, sent as 0x1DE2 in bytes 45 and 46 with 0 in byte 59.
  const std::uint64_t line_size =
      std::uint64_t{d[26]} * p.PixelNum * (IsThreeChannelMode(p.ScanMode) ? 3u : 1u) / 8u;
  Put16(d, 45, static_cast<std::uint32_t>(line_size));
  d[59] = static_cast<std::uint8_t>(line_size >> 16);

  // Both sides of a duplex sheet come as lines of one count, unless the model
  // counts them per side.
  std::uint32_t lines = LongLineNum(p);
  // The 0xFFFFFFFF unknown length passes unchanged. Counts of 0x7FFFFFFF or more saturate at
  // 0xFFFFFFFE instead of wrapping. Otherwise 1000 lines become 2000.
  if (IsDuplexMethod(method) && !HasCapability(kCapabilityPerSideLineCount) && lines != 0xFFFFFFFFu) {
    lines = lines >= 0x7FFFFFFFu ? 0xFFFFFFFEu : lines * 2;
  }
  Put16(d, 47, lines);
  // Only the low 24 bits reach the device: bytes 47 and 48 hold the low 16, and byte 60 holds the
  // next 8.
  d[60] = static_cast<std::uint8_t>(lines >> 16);

  if (method == 2 || method == 3) d[49] |= 0x80;
  bool speed_bit;
  // INQUIRY byte 91 decides first. At 8, the flag set through SetSpeedFlag wins; otherwise a model
  // may take it from ext bit 14, and all others always set 0x10.
  if (InquiryByte(91) == 8) {
    speed_bit = speed_flag_;
  } else if (HasCapability(kCapabilitySpeedFromExtBit14)) {
    speed_bit = Bit(ext, 14);
  } else {
    speed_bit = true;
  }
  if (speed_bit) d[49] |= 0x10;

  if (method == 3) {
    Put16(d, 51, 100);
    Put16(d, 53, 200);
    Put16(d, 55, 400);
  } else {
    Put16(d, 51, 100);
    Put16(d, 53, 100);
    Put16(d, 55, 100);
  }

  // Continuous mode needs a feeder method, ext bit 13 and batch scanning, and applies only to
  // models lacking the continuous-scan capability. It also feeds byte 63 below.
  const bool continuous = IsFeederMethod(method) && Bit(ext, 13) && batch && !HasCapability(kCapabilityContinuousScan);
  if (IsDuplexMethod(method)) d[57] |= 0x10;
  if (method == 5 || method == 12) d[57] |= 0x08;
  if (Bit(ext, 7)) d[57] |= 0x02;
  if (Bit(ext, 8)) d[57] |= 0x01;
  // 0x04 is set for continuous scans, or for batch feeder scans on models with the duplex option
  // turned on.
  if (continuous || (HasCapability(kCapabilityDuplexOption) && duplex_option_ && IsFeederMethod(method) && batch)) d[57] |= 0x04;
  if (IsFeederMethod(method) && batch) d[57] |= 0x80;
  if (Bit(ext, 10)) d[57] |= 0x40;

  d[61] = p.byBackgroundLines;
  std::uint8_t pages = p.byPagesThisJob;
  // Duplex page counts are halved, rounding up: 5 pages go out as 3, and 0 stays 0.
  if (IsDuplexMethod(method) && pages != 0) pages = static_cast<std::uint8_t>((pages + 1u) / 2u);
  d[62] = pages;

  if (method == 11 || method == 12 || method == 13) d[63] |= 0x40;
  // 0x20 comes from continuous mode on models with the continuous window flag, or from ext bit 5
  // unless the model has the capability that turns that bit off.
  if ((continuous && HasCapability(kCapabilityContinuousWindowFlag)) || (Bit(ext, 5) && !HasCapability(kCapabilityNoExtBit5Flag))) d[63] |= 0x20;
  // Ext bit 10 asks for byte 57's 0x40 instead.
  if (Bit(ext, 3) && !Bit(ext, 10)) d[63] |= 0x08;
  if (Bit(ext, 4)) d[63] |= 0x10;
  if (Bit(ext, 2)) d[63] |= 0x04;
  if (Bit(ext, 1)) d[63] |= 0x02;

  d[64] = p.UltraSonicIntension;
  // The compression argument goes out only for JPEG modes. Other modes send 0 even when it is set.
  d[65] = IsJpegMode(p.ScanMode) ? p.CompressionArgument : 0;
  // Only the two low bits of the multifeed style are kept.
  d[70] = p.IntelligentMultiFeedStyle & 3;
  if (Bit(ext2, 28)) d[70] |= 0x20;
  if (Bit(ext2, 29)) {
    d[70] |= 0x40;
    // Ext2 bit 27 counts here only together with bit 29.
    if (Bit(ext2, 27)) d[70] |= 0x80;
  }
  LogMessage(1, "<=CScanner::GetWindowDescriptor");
}

}  // namespace pw::engine
