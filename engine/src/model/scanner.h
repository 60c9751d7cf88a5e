// CScanner: the root of the scanner model classes (capabilities, scan parameters, window descriptor).
//
// One model object per attached scanner, owned by the device list. What the
// engine does differently for one model is asked of it through the virtual
// operations below, in slot order.
//
// Before each job, PrepareJob derives from the caller's parameters the device
// parameters and four image-process stage lists, numbered for GetImagePlan:
//   0 front image chain, 1 rear image chain (the job start builds its chains
//   from them), 2 front background chain, 3 rear background chain (the
//   background raster runs its lines through them).
// The lists point at parameter blocks the model owns; they stay valid until
// the next PrepareJob, and a chain copies the blocks when it is created.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "imaging/chain/stage_list.h"
#include "model/capability_set.h"
#include "model/scan_parameter.h"

namespace pw::engine {

inline constexpr std::size_t kWindowDescriptorSize = 71;
inline constexpr std::size_t kNvmCopySize = 128;
inline constexpr std::size_t kToneTableSize = 256;

using WindowDescriptor = std::array<std::uint8_t, kWindowDescriptorSize>;
using ToneTable = std::array<std::uint8_t, kToneTableSize>;

// One stage of an image-process plan: a stage id and its parameter block.
using ImageStage = StageListEntry;

// The stage lists GetImagePlan knows.
inline constexpr std::uint32_t kFrontImagePlan = 0;
inline constexpr std::uint32_t kRearImagePlan = 1;
inline constexpr std::uint32_t kFrontBackgroundPlan = 2;
inline constexpr std::uint32_t kRearBackgroundPlan = 3;

class CScanner {
 public:
  // Capability numbers up to the first 0.
  explicit CScanner(std::initializer_list<std::uint32_t> capabilities);
  virtual ~CScanner();
  CScanner(const CScanner&) = delete;
  CScanner& operator=(const CScanner&) = delete;

  // 0: the stage list `list` (kFrontImagePlan ..) of the current plans; for
  // any other number count 0, a null list and false.
  virtual bool GetImagePlan(std::uint32_t list, std::uint32_t* count, const ImageStage** stages) = 0;
  virtual void SetNVMCopy(const std::uint8_t* nvm);                       // 1: NVMData, 128 bytes, host order
  virtual void SetSpeedFlag(bool flag);                                   // 2
  virtual std::uint32_t GetTransferSize() const;                          // 3: bytes per device read
  virtual bool HasCapability(std::uint32_t number) const;                 // 4
  virtual bool GetSpeedFlag() const;                                      // 5
  virtual bool GetDeMuxOption() const;                                    // 6
  virtual std::uint32_t GetLineAlignment() const = 0;                     // 7
  virtual std::uint32_t GetDuplexMultifeedPolicy() const;                 // 8
  virtual void GetDeMuxBlock(bool* interleaved, std::uint32_t* size) const = 0;  // 9
  virtual std::uint8_t GetDuplexFormat(const ScanParameter& p) const = 0;  // 10
  virtual std::uint8_t GetFlashReadType() const = 0;                      // 11
  virtual bool GetScanStartFlag() const;                                  // 12
  // 13: the tone curve of the scan's mode and colour filter; `source` is not used here.
  virtual void AdjustToneTable(ToneTable& table, std::uint32_t source, const ScanParameter& p) const;
  // 14: the device parameters and what the host must do to the device image.
  virtual void MakeDeviceScanParameter() = 0;
  // 15: the front and rear image lists; answers the front list's count.
  virtual std::uint32_t MakeImagePlans() = 0;
  // 16: the front and rear background lists.
  virtual void MakeBackgroundPlan() = 0;

  // The job start's step: keep the caller's parameters, then derive the
  // device's parameters and the plans. Nothing in it fails: parameters the
  // device cannot scan are mapped to ones it can (always true).
  bool PrepareJob(const ScanParameter& application);
  void GetDeviceScanParameter(ScanParameter* out) const { *out = device_parameter_; }
  // The descriptor of the device parameters (the I/O thread's SET WINDOW).
  void BuildWindowDescriptor(WindowDescriptor& out) const { GetWindowDescriptor(out, device_parameter_); }
  // The 71 SET WINDOW bytes for `p`.
  void GetWindowDescriptor(WindowDescriptor& out, const ScanParameter& p) const;
  // The pixel count of a line must be a multiple of this (at least 1).
  std::uint32_t GetPixelAlignment(const ScanParameter& p) const;
  // The multiple the device's INQUIRY data gives for `p`'s mode (the rule of
  // models without capability 29), at least 1.
  static std::uint32_t InquiryPixelAlignment(const ScanParameter& p);

  const ScanParameter& application_parameter() const { return application_parameter_; }
  const ScanParameter& device_parameter() const { return device_parameter_; }
  const std::array<std::uint8_t, kNvmCopySize>& nvm_copy() const { return nvm_copy_; }
  bool duplex_option() const { return duplex_option_; }
  // The caller gave no page length (both line-count words 0xFFFF): the long
  // counts then hold what was given and no arithmetic touches them.
  bool length_unknown() const { return length_unknown_; }
  std::uint32_t long_line_count() const { return long_line_count_; }
  std::uint32_t long_length() const { return long_length_; }
  bool scale_needed() const { return scale_needed_; }
  std::uint32_t extra_lines() const { return extra_lines_; }
  std::uint32_t cut_top() const { return cut_top_; }
  const CapabilitySet& capabilities() const { return capabilities_; }

 protected:
  ScanParameter application_parameter_{};
  ScanParameter device_parameter_{};
  std::array<std::uint8_t, kNvmCopySize> nvm_copy_{};
  bool speed_flag_ = true;
  std::uint32_t transfer_size_ = 65536;
  bool duplex_option_ = false;
  std::uint32_t duplex_multifeed_policy_ = 0;
  bool length_unknown_ = false;
  std::uint32_t long_line_count_ = 0;
  std::uint32_t long_length_ = 0;
  bool scale_needed_ = false;
  std::uint32_t extra_lines_ = 0;
  std::uint32_t cut_top_ = 0;

 private:
  CapabilitySet capabilities_;
};

}  // namespace pw::engine
