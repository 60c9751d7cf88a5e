// CScanner: the root of the scanner model classes (capabilities, scan parameters, window descriptor).
//
// One model object per attached scanner, owned by the device list. What the
// engine does differently for one model is asked of it through the virtual
// operations below, in slot order.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "model/capability_set.h"
#include "model/scan_parameter.h"

namespace pw::engine {

inline constexpr std::size_t kWindowDescriptorSize = 71;
inline constexpr std::size_t kNvmCopySize = 128;
inline constexpr std::size_t kToneTableSize = 256;

using WindowDescriptor = std::array<std::uint8_t, kWindowDescriptorSize>;
using ToneTable = std::array<std::uint8_t, kToneTableSize>;

// One stage of an image-process plan (defined with the plans).
struct ImageStage;

class CScanner {
 public:
  // Capability numbers up to the first 0.
  explicit CScanner(std::initializer_list<std::uint32_t> capabilities);
  virtual ~CScanner();
  CScanner(const CScanner&) = delete;
  CScanner& operator=(const CScanner&) = delete;

  // 0: the stage list `list` of the current plans; false while none is available.
  virtual bool GetImagePlan(std::uint32_t list, std::uint32_t* count, const ImageStage** stages) = 0;
  virtual void SetNVMCopy(const std::uint8_t* nvm);                       // 1: 128 bytes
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
  // 14..16: false while the model cannot derive them.
  virtual bool MakeDeviceScanParameter() = 0;
  virtual bool MakeImagePlans(std::uint32_t* count) = 0;
  virtual bool MakeBackgroundPlan() = 0;

  // The job start's step: keep the caller's parameters, then derive the
  // device's parameters and the plans. False when a step is not available.
  bool PrepareJob(const ScanParameter& application);
  void GetDeviceScanParameter(ScanParameter* out) const { *out = device_parameter_; }
  // The descriptor of the device parameters (the I/O thread's SET WINDOW).
  void BuildWindowDescriptor(WindowDescriptor& out) const { GetWindowDescriptor(out, device_parameter_); }
  // The 71 SET WINDOW bytes for `p`.
  void GetWindowDescriptor(WindowDescriptor& out, const ScanParameter& p) const;
  // The pixel count of a line must be a multiple of this (at least 1).
  std::uint32_t GetPixelAlignment(const ScanParameter& p) const;

  const ScanParameter& application_parameter() const { return application_parameter_; }
  const ScanParameter& device_parameter() const { return device_parameter_; }
  const std::array<std::uint8_t, kNvmCopySize>& nvm_copy() const { return nvm_copy_; }
  bool duplex_option() const { return duplex_option_; }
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
  std::uint32_t long_line_count_ = 0;
  std::uint32_t long_length_ = 0;
  bool scale_needed_ = false;
  std::uint32_t extra_lines_ = 0;
  std::uint32_t cut_top_ = 0;

 private:
  CapabilitySet capabilities_;
};

}  // namespace pw::engine
