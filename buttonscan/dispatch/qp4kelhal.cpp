// CQP4KELHAL's operations on the TWAIN wrap and its network-name read.
#include "qp4kelhal.h"

#include <chrono>
#include <new>
#include <thread>

#include "platform/registry/key.h"
#include "support/util/strings.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

CQP4KELHAL::CQP4KELHAL() = default;

CQP4KELHAL::~CQP4KELHAL() = default;

void CQP4KELHAL::SetModel(std::u16string model_name, std::string hardware_id, std::u16string image_caps,
                          const _QPSCANINFO& defaults, std::int32_t min_width, std::int32_t min_height,
                          std::int32_t min_adf_long_doc_limit) {
  model_name_ = std::move(model_name);
  // The bare model name stands until BuildFriendlyNameList or SET_FRIENDLY_NUMBER replaces it.
  friendly_name_ = model_name_;
  model_hardware_id_ = std::move(hardware_id);
  image_caps_ = std::move(image_caps);
  defaults_ = defaults;
  min_width_ = min_width;
  min_height_ = min_height;
  min_adf_long_doc_limit_ = min_adf_long_doc_limit;
}

// wrap_ already exists after a first INITIALIZE even when its connect failed, so both checks are
// needed.
bool CQP4KELHAL::Connected() const { return wrap_ != nullptr && wrap_->IsConnected(); }

// An injected pause_ replaces the real sleep, so retries in discovery can run on a virtual clock.
void CQP4KELHAL::Pause(std::uint32_t milliseconds) const {
  if (pause_) {
    pause_(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t CQP4KELHAL::OnInitialize(_QPSCANINFO* info) {
  if (info == nullptr) return QPHARDWARE_STATUS_FAIL;
  // The wrap is created once and reused by later INITIALIZE calls. With nothrow, a failed
  // allocation becomes OUT_OF_MEMORY instead of an exception.
  if (wrap_ == nullptr) {
    wrap_.reset(new (std::nothrow) CTWAINwrap);
    if (wrap_ == nullptr) return QPHARDWARE_STATUS_OUT_OF_MEMORY;
  }
  const std::u16string path = twain_ds_path_;
  return wrap_->Connect(info, path.c_str());
}

std::uint32_t CQP4KELHAL::OnUninitialize(_QPSCANINFO* info) {
  if (info == nullptr || !Connected()) return QPHARDWARE_STATUS_FAIL;
  return wrap_->Disconnect();
}

std::uint32_t CQP4KELHAL::OnAdfStatus() {
  if (!Connected()) return QPHARDWARE_STATUS_FAIL;
  return wrap_->GetAdfStatus();
}

// OnConfig, OnStart, OnScan and OnFinish use wrap_ unchecked; DispatchScan calls them only after
// Connected().
std::uint32_t CQP4KELHAL::OnConfig(_QPSCANINFO* info) {
  end_of_transfer_ = false;
  info->PagesScanned = 0;
  // Source-data mode leaves the geometry to the wrap. Otherwise sizes come from the window edges:
  // xPos 100 and xExtent 1100 give 1000 pixels.
  if (info->DataType == QPSCANMODE_DSDATA) return wrap_->ConfigureFromSourceData(info);
  info->Lines = info->Window.yExtent - info->Window.yPos;
  info->WidthPixels = info->Window.xExtent - info->Window.xPos;
  // DataType is compared whole, so any value other than exactly GREY or COLOR, combined flags
  // included, gets 1 bit.
  switch (info->DataType) {
    case QPSCANMODE_GREY: info->PixelBits = 8; break;
    case QPSCANMODE_COLOR: info->PixelBits = 24; break;
    default: info->PixelBits = 1; break;
  }
  // Rows are rounded up to whole bytes: 1000 bitonal pixels give (1000 + 7) / 8 = 125 bytes, 1001
  // give 126, and 1000 colour pixels give 3000.
  info->WidthBytes = (info->WidthPixels * info->PixelBits + 7) / 8;
  return wrap_->Configure(info);
}

std::uint32_t CQP4KELHAL::OnStart(_QPSCANINFO* info) {
  // A new image drops any pending empty answer left by the previous one.
  end_of_transfer_ = false;
  return wrap_->StartImage(info);
}

std::uint32_t CQP4KELHAL::OnScan(_QPSCANINFO* info, std::uint8_t* buffer, std::int32_t size,
                                 std::uint32_t* status) {
  *status = 0;
  // After the last data arrives, the next SCAN returns 0 bytes without reading. That zero read is
  // what marks the image complete.
  if (end_of_transfer_) {
    // The empty answer after an image's last data tells the caller the image is complete.
    end_of_transfer_ = false;
    last_status_ = 0;
    return 0;
  }
  bool end = false;
  const std::uint32_t bytes = wrap_->ReadImageData(info, buffer, size, status, &end);
  // Only an end that came with data arms the extra empty read; an end with 0 bytes is already the
  // empty answer.
  if (end && bytes != 0) end_of_transfer_ = true;
  // BACKSIDE and 0 are not recorded as the last status; any other status is.
  if (*status != 0 && *status != QPHARDWARE_STATUS_BACKSIDE) last_status_ = *status;
  return bytes;
}

std::uint32_t CQP4KELHAL::OnFinish(_QPSCANINFO* info) {
  // LinesScanned and the pending end flag are cleared before the wrap finishes the image.
  info->LinesScanned = 0;
  end_of_transfer_ = false;
  return wrap_->FinishImage(info);
}

std::uint32_t CQP4KELHAL::OnCancel() {
  if (!Connected()) return QPHARDWARE_STATUS_FAIL;
  return wrap_->CancelScan();
}

std::uint32_t CQP4KELHAL::OnCustomizeEvent(const char* event_name, _QPSCANINFO* info) {
  const std::string_view name = event_name;
  // DUPLEX keeps an existing nonzero Duplex value and sets 1 only when it is off. Any name other
  // than DUPLEX or SIMPLEX changes nothing, and the result is always 0.
  if (name == "DUPLEX") {
    if (info->Duplex == 0) info->Duplex = 1;
  } else if (name == "SIMPLEX") {
    info->Duplex = 0;
  }
  return 0;
}

std::string CQP4KELHAL::GetNetworkName() {
  // Before a device was found there is no key to read (an empty path would open HKLM itself).
  if (class_key_path_.empty()) return {};
  registry::Key key;
  if (key.Open(registry::Key(registry::HKEY_LOCAL_MACHINE), class_key_path_, registry::KEY_READ) != 0) return {};
  std::u16string name;
  if (key.GetString(u"Net_Name", name) != 0) return {};
  // The value is cut at its first embedded zero and then to at most 259 code units.
  name = name.substr(0, name.find(u'\0'));
  if (name.size() >= 260) name.resize(259);
  if (name.empty()) return {};
  // A failed conversion to UTF-8 gives an empty name, as a missing value does.
  return support::ToNarrow(name).value_or(std::string());
}

}  // namespace pw::qppw5150
