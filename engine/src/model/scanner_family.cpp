// The family's transfer size, alignments, duplex format, and its registry value.
#include "model/scanner_family.h"

#include <algorithm>
#include <numeric>

#include "model/capabilities.h"
#include "model/inquiry_view.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"

namespace pw::engine {

CScannerFamily::CScannerFamily(std::initializer_list<std::uint32_t> capabilities) : CScanner(capabilities) {
  // Family defaults replace the root's: 0x300000-byte reads, speed flag off and no duplex option.
  // The registry can override only the transfer size.
  transfer_size_ = kFamilyTransferSize;
  speed_flag_ = false;
  duplex_option_ = false;
  registry::Key key;
  // A missing key or value, or a stored 0, leaves registry_transfer_size_ at 0, which
  // GetTransferSize reads as no override.
  if (key.Open(registry::HKEY_LOCAL_MACHINE, kTransferSizeKey, registry::KEY_READ) == win::ERROR_SUCCESS) {
    std::uint32_t value = 0;
    if (key.GetDword(kTransferSizeValue, value) == win::ERROR_SUCCESS) registry_transfer_size_ = value;
  }
}

std::uint64_t CScannerFamily::ClampedRegistryTransferSize() const {
  const ScanParameter& p = device_parameter_;
  // One line at the depth the scaling below starts from (24 bits), or at the
  // scan's own depth when that is deeper, so that every branch of
  // GetTransferSize gives at least one whole line.
  const std::uint64_t depth = std::max<std::uint64_t>(p.BitPerPixel, 24);
  // Example: 2550 pixels at 24 bits give (61200 + 7) / 8 = 7650 bytes. The max with 1 keeps a
  // zero-pixel window from giving a zero floor.
  const std::uint64_t one_line = std::max<std::uint64_t>((std::uint64_t{p.PixelNum} * depth + 7) / 8, 1);
  // With that line, a registry value of 100 becomes 7650, and one above 0x600000 becomes 0x600000.
  return std::clamp<std::uint64_t>(registry_transfer_size_, one_line, kMaxRegistryTransferSize);
}

std::uint32_t CScannerFamily::GetTransferSize() const {
  const ScanParameter& p = device_parameter_;
  const std::uint64_t t = registry_transfer_size_ != 0 ? ClampedRegistryTransferSize() : transfer_size_;
  // JPEG modes take t as it is, without the depth scaling or the one-inch limit below.
  if (IsJpegMode(p.ScanMode)) return static_cast<std::uint32_t>(t);
  const bool feeder = IsFeederMethod(p.ScanMethod);
  const bool batch = p.EnableBatchScan != 0;
  // Continuous transfer holds with de-mux, with the duplex option only in batch mode, or when ext
  // bit 13 (0x2000) asks for it in batch mode on a model lacking the continuous-scan capability.
  const bool continuous = HasCapability(kCapabilityDeMux) || (HasCapability(kCapabilityDuplexOption) && duplex_option_ && batch) ||
                          ((p.ExtScanParam & 0x2000) && batch && !HasCapability(kCapabilityContinuousScan));
  if (!HasCapability(kCapabilityWholeContinuousTransfer) && feeder && continuous) {
    // At most one inch of lines per read.
    const std::uint64_t line = std::uint64_t{p.PixelNum} * p.BitPerPixel / 8;
    // Example: 7650 bytes a line at 300 dpi is 2,295,000 bytes an inch, below 0x300000
    // (3,145,728), so the inch is the read size.
    return static_cast<std::uint32_t>(std::min(t, line * p.YRes));
  }
  // t is scaled from 24 bits. An 8-bit scan reads 0x100000, a 48-bit scan 0x600000, and a 1-bit
  // scan 131072.
  return static_cast<std::uint32_t>(t * p.BitPerPixel / 24);
}

std::uint32_t CScannerFamily::GetLineAlignment() const {
  const ScanParameter& p = device_parameter_;
  std::uint32_t a = 4;
  const bool interleaved_mode = p.ScanMode <= 4 || p.ScanMode == pw5150::kScanModeYcc || p.ScanMode == 12;
  if (p.ScanMethod == pw5150::kScanMethodFeederDuplex && interleaved_mode) {
    a = InquiryWord(142);
    if (a == 0) a = 4;
    // The gcd keeps the result a divisor of 4: a reported 6 gives 2, and a reported 0 falls back
    // to 4.
    a = std::gcd(a, 4u);
  }
  const auto halves = [](std::uint8_t mode) { return mode == 6 || mode == 12; };
  // Modes 6 and 12, whether asked for or scanned, cap it further at a divisor of 2: 4 becomes 2,
  // and 1 stays 1.
  if (halves(application_parameter_.ScanMode) || halves(p.ScanMode)) return std::gcd(a, 2u);
  return a;
}

void CScannerFamily::GetDeMuxBlock(bool* interleaved, std::uint32_t* size) const {
  std::uint32_t block = InquiryWord(142);
  // A zero word is replaced by 1 so that callers never get a zero block size.
  if (block == 0) block = 1;
  if (application_parameter_.ScanMode == pw5150::kScanModeYcc || device_parameter_.ScanMode == pw5150::kScanModeYcc) {
    // YCC scans keep the block to a divisor of 2: a reported 8 becomes 2 and 3 becomes 1.
    block = std::gcd(block, 2u);
  }
  // Either out pointer may be null, and the block is always reported as interleaved.
  if (interleaved) *interleaved = true;
  if (size) *size = block;
}

std::uint8_t CScannerFamily::GetDuplexFormat(const ScanParameter& p) const {
  return IsJpegMode(p.ScanMode) ? 5 : 3;
}

std::uint8_t CScannerFamily::GetFlashReadType() const { return 3; }

}  // namespace pw::engine
