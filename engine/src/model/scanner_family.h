// CScannerFamily: what the scanners of this family share (transfer size, alignments, duplex format).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "model/scanner.h"

namespace pw::engine {

// The registry value that overrides the family's transfer size, under HKLM.
inline constexpr char16_t kTransferSizeKey[] = u"Software\\TavroData\\TWAIN";
inline constexpr char16_t kTransferSizeValue[] = u"QB316TransferSize";
inline constexpr std::uint32_t kFamilyTransferSize = 0x300000;
// A registry transfer size is kept below this, so that the depth scaling of
// GetTransferSize (up to twice it, for 48-bit colour) still fits the 24-bit
// transfer length of a READ(10).
inline constexpr std::uint32_t kMaxRegistryTransferSize = 0x600000;

class CScannerFamily : public CScanner {
 public:
  explicit CScannerFamily(std::initializer_list<std::uint32_t> capabilities);

  bool GetImagePlan(std::uint32_t list, std::uint32_t* count, const ImageStage** stages) override;
  std::uint32_t GetTransferSize() const override;
  std::uint32_t GetLineAlignment() const override;
  void GetDeMuxBlock(bool* interleaved, std::uint32_t* size) const override;
  std::uint8_t GetDuplexFormat(const ScanParameter& p) const override;
  std::uint8_t GetFlashReadType() const override;
  bool MakeDeviceScanParameter() override;
  bool MakeImagePlans(std::uint32_t* count) override;
  bool MakeBackgroundPlan() override;

  // "QB316TransferSize" as read at construction (0 = none).
  std::uint32_t registry_transfer_size() const { return registry_transfer_size_; }

 private:
  // The registry transfer size, kept between one line of the device
  // parameters and kMaxRegistryTransferSize.
  std::uint64_t ClampedRegistryTransferSize() const;

  std::uint32_t registry_transfer_size_ = 0;
};

}  // namespace pw::engine
