// CScannerFamily: what the scanners of this family share (transfer size, alignments, duplex format).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "model/device_geometry.h"
#include "model/plan_blocks.h"
#include "model/scanner.h"
#include "model/stage_plan.h"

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
  void MakeDeviceScanParameter() override;
  std::uint32_t MakeImagePlans() override;
  void MakeBackgroundPlan() override;

  // "QB316TransferSize" as read at construction (0 = none).
  std::uint32_t registry_transfer_size() const { return registry_transfer_size_; }
  // The cuts, paddings and edge offsets of the last derivation.
  const DeviceGeometry& geometry() const { return geometry_; }

 private:
  // Steps of MakeDeviceScanParameter, in their order.
  void ResetBackgroundLines();
  void TakeEdgeOffsets();
  bool MapResolution();
  void RecomputeWidthAndLines(std::uint32_t alignment);
  void CompensateLeadingEdge();
  void ApplyColorTransferType();
  void ResetWidthToSensor();
  void SimulateContinuousScan();
  void AlignLineCount();
  void AddExtraLines(std::uint32_t lines);
  void StoreLongCounts();

  // Steps of MakeImagePlans.
  void PlanCut(StagePlan& plan, geometry::CutImageBlock& block, std::uint32_t& width, const SideWindow& cuts,
               bool colour, bool delay);
  void PlanScale(std::uint32_t front_width, bool colour);

  // The registry transfer size, kept between one line of the device
  // parameters and kMaxRegistryTransferSize.
  std::uint64_t ClampedRegistryTransferSize() const;

  std::uint32_t registry_transfer_size_ = 0;
  DeviceGeometry geometry_;
  StagePlan front_plan_;
  StagePlan rear_plan_;
  ImagePlanBlocks image_blocks_;
  StagePlan front_background_plan_;
  StagePlan rear_background_plan_;
  BackgroundPlanBlocks background_blocks_;
};

}  // namespace pw::engine
