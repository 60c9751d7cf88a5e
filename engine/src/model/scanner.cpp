// The root model operations: capabilities, speed flag, parameters and pixel alignment.
#include "model/scanner.h"

#include <cstring>

#include "model/capabilities.h"
#include "model/inquiry_view.h"

namespace pw::engine {

CScanner::CScanner(std::initializer_list<std::uint32_t> capabilities) : capabilities_(capabilities) {}

CScanner::~CScanner() = default;

void CScanner::SetNVMCopy(const std::uint8_t* nvm) {
  // A null pointer keeps the current copy, which is zeros until first set. Otherwise exactly 128
  // bytes are read, so the source must hold at least that many.
  if (nvm) std::memcpy(nvm_copy_.data(), nvm, nvm_copy_.size());
}

void CScanner::SetSpeedFlag(bool flag) { speed_flag_ = flag; }

std::uint32_t CScanner::GetTransferSize() const { return transfer_size_; }

bool CScanner::HasCapability(std::uint32_t number) const { return capabilities_.Has(number); }

bool CScanner::GetSpeedFlag() const { return speed_flag_; }

bool CScanner::GetDeMuxOption() const {
  // The option path needs both the model capability and duplex_option_.
  return HasCapability(kCapabilityDeMux) || (HasCapability(kCapabilityDuplexOption) && duplex_option_);
}

std::uint32_t CScanner::GetDuplexMultifeedPolicy() const { return duplex_multifeed_policy_; }

bool CScanner::GetScanStartFlag() const { return true; }

void CScanner::AdjustToneTable(ToneTable&, std::uint32_t, const ScanParameter&) const {}

bool CScanner::PrepareJob(const ScanParameter& application) {
  application_parameter_ = application;
  // The three virtual steps run in slot order 14, 15, 16 after the caller's parameters are stored.
  // The count MakeImagePlans returns is dropped.
  MakeDeviceScanParameter();
  MakeImagePlans();
  MakeBackgroundPlan();
  return true;
}

std::uint32_t CScanner::GetPixelAlignment(const ScanParameter& p) const {
  // With the capability, a fixed table is used and the device is not asked. For example, mode 2 at
  // 4 bits gives 2 and at 8 bits gives 1.
  if (!HasCapability(kCapabilityFixedPixelBounds)) return InquiryPixelAlignment(p);
  switch (p.ScanMode) {
    case 0:
    case 1: return 8;
    case 2: return p.BitPerPixel == 4 ? 2 : 1;
    case 6: return 2;
    default: return 1;
  }
}

// Static, so it reads only the bound INQUIRY cache. While the cache is unbound every byte is 0,
// and modes 0 to 4 all fall to 1.
std::uint32_t CScanner::InquiryPixelAlignment(const ScanParameter& p) {
  std::uint32_t alignment = 1;
  switch (p.ScanMode) {
    case 0: alignment = InquiryByte(57); break;
    // Any HTPatternNo other than the one in byte 64, including 0, takes byte 58's multiple.
    case 1: alignment = p.HTPatternNo == InquiryByte(64) ? InquiryByte(59) : InquiryByte(58); break;
    case 2: alignment = p.BitPerPixel == 4 ? InquiryByte(56) : InquiryByte(55); break;
    case 3:
    case 4: alignment = InquiryByte(54); break;
    case 6: alignment = 2; break;
    default: alignment = 1; break;
  }
  // A device that reports no multiple (0) puts no constraint on the pixel
  // count; callers divide by this value.
  return alignment == 0 ? 1 : alignment;
}

}  // namespace pw::engine
