// CQP4KELHAL: one scanner object's state and the two command dispatchers behind ScanCommand and Scan.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qppw5150/hardware_interface.h"
#include "support/log/log_block.h"

namespace pw::qppw5150 {

class CTWAINwrap;

// Pauses of device discovery between failed registry reads; tests pass a
// virtual clock so that the retries take no real time.
using DiscoveryPause = std::function<void(std::uint32_t milliseconds)>;

// Used on the object's apartment thread only; takes no locks.
class CQP4KELHAL : public support::LogBlock {
 public:
  CQP4KELHAL();
  ~CQP4KELHAL() override;
  CQP4KELHAL(const CQP4KELHAL&) = delete;
  CQP4KELHAL& operator=(const CQP4KELHAL&) = delete;

  virtual std::uint32_t OnInitialize(_QPSCANINFO* info);
  virtual std::uint32_t OnUninitialize(_QPSCANINFO* info);
  virtual std::uint32_t OnAdfStatus();
  virtual std::uint32_t OnConfig(_QPSCANINFO* info);
  virtual std::uint32_t OnStart(_QPSCANINFO* info);
  virtual std::uint32_t OnScan(_QPSCANINFO* info, std::uint8_t* buffer, std::int32_t size, std::uint32_t* status);
  virtual std::uint32_t OnFinish(_QPSCANINFO* info);
  virtual std::uint32_t OnCancel();
  virtual std::uint32_t OnCustomizeEvent(const char* event_name, _QPSCANINFO* info);
  // `Net_Name` of the found device's class key as UTF-8; empty when missing.
  virtual std::string GetNetworkName();

  // ScanCommand: always S_OK (E_POINTER only for a null `status`).
  HRESULT DispatchScanCommand(std::uint32_t cmd, _QPSCANINFO* info, std::uint32_t* status);
  // Scan: S_OK, E_FAIL (a failed configure) or the error status itself.
  HRESULT DispatchScan(std::uint32_t cmd, _QPSCANINFO* info, std::int32_t size, std::uint8_t* buffer,
                       std::int32_t* written);

  // Device discovery (the found flag may be null); E_FAIL only without a device list.
  HRESULT FindDevice(std::int32_t* found);
  void BuildFriendlyNameList();
  enum class ClassKeyMode { FriendlyName, DeviceValues };
  // Reads the values of `mode`; true when the key opened and every value tried was read.
  bool ReadClassKeyValues(const std::string& class_key_path, std::u16string& friendly_name,
                          std::u16string& twain_ds_path, std::u16string& inproc_clsid,
                          std::u16string& hal_clsid, ClassKeyMode mode);

  // What the scanner class fills in and the methods read.
  std::uint32_t last_status() const { return last_status_; }
  const std::optional<std::u16string>& friendly_name() const { return friendly_name_; }
  const std::u16string& image_caps() const { return image_caps_; }
  const _QPSCANINFO& defaults() const { return defaults_; }
  const std::u16string& twain_ds_path() const { return twain_ds_path_; }
  const std::string& class_key_path() const { return class_key_path_; }
  bool end_of_transfer() const { return end_of_transfer_; }
  std::uint32_t last_scan_error() const { return last_scan_error_; }
  CTWAINwrap* wrap() const { return wrap_.get(); }

  void set_pause(DiscoveryPause pause) { pause_ = std::move(pause); }

 protected:
  // The model's values, which the scanner class sets after construction.
  void SetModel(std::u16string model_name, std::string hardware_id, std::u16string image_caps,
                const _QPSCANINFO& defaults, std::int32_t min_width, std::int32_t min_height,
                std::int32_t min_adf_long_doc_limit);

 protected:
  const char* FeatureLiteral() const override { return "QP4KELHAL Interface"; }
  // The wrap commands need a connected session: before the first INITIALIZE
  // and after a failed connect there is none to reach.
  bool Connected() const;
  void Pause(std::uint32_t milliseconds) const;

  std::uint32_t last_status_ = 0;
  std::u16string model_name_;
  std::optional<std::u16string> friendly_name_;
  std::u16string image_caps_;
  std::string model_hardware_id_;
  std::u16string twain_ds_path_;
  std::string class_key_path_;
  _QPSCANINFO defaults_{};
  std::int32_t min_width_ = 0;
  std::int32_t min_height_ = 0;
  std::int32_t min_adf_long_doc_limit_ = 0;
  bool end_of_transfer_ = false;
  std::uint32_t last_scan_error_ = 0;
  std::unique_ptr<CTWAINwrap> wrap_;
  DiscoveryPause pause_;
};

}  // namespace pw::qppw5150
