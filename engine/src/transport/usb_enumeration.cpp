// CUsbIO::GetDeviceList: the attached still-image USB scanners, probed under each one's access lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "debug_log/debug_log.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"
#include "transport/model_recogniser.h"
#include "transport/nvm_identity.h"
#include "transport/usb_io.h"

namespace pw::engine {

namespace {

std::atomic<ModelRecogniser> g_recogniser{nullptr};

constexpr std::string_view kUsbPathPrefix = "\\\\?\\usb#";
constexpr int kDescriptorTries = 100;
constexpr int kDescriptorRetryMs = 150;
constexpr std::size_t kListGrowth = 16;
constexpr std::uint32_t kInquiryProbeSize = 96;

bool HasUsbPrefix(std::string_view path) {
  if (path.size() < kUsbPathPrefix.size()) return false;
  for (std::size_t i = 0; i < kUsbPathPrefix.size(); ++i) {
    char c = path[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kUsbPathPrefix[i]) return false;
  }
  return true;
}

std::uint32_t ReadDescriptor(stillimage::DeviceFile& file, stillimage::DeviceDescriptor& descriptor) {
  std::uint32_t error = win::ERROR_ACCESS_DENIED;
  for (int attempt = 0; attempt < kDescriptorTries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kDescriptorRetryMs));
    error = file.GetDeviceDescriptor(descriptor);
    if (error != win::ERROR_ACCESS_DENIED) break;
  }
  return error;
}

// Vendor, model, scan sources and serial from the device's INQUIRY and NVM replies.
// A device whose interface another program holds answers neither: its serial
// then comes from its USB serial string (carried in its path), so that it can
// still be listed and selected, and opening it tells that it is in use.
void FillIdentity(stillimage::DeviceFile& file, DeviceRecord& record, std::string_view usb_serial) {
  std::uint8_t inquiry[kInquiryProbeSize] = {};
  std::uint8_t nvm[kNvmDataSize] = {};
  const bool answered = CUsbIO::DoSimpleIo(file, kInquiry96Block.data(), inquiry, kInquiryProbeSize, 0);
  if (answered) CUsbIO::DoSimpleIo(file, kReadNvmDataBlock.data(), nvm, kNvmDataSize, 0);
  CopyField(record.vendor, sizeof record.vendor,
            TrimTrailingBlanks(reinterpret_cast<const char*>(inquiry + 8), 8));
  const std::string_view formal =
      TrimTrailingBlanks(reinterpret_cast<const char*>(nvm + kNvmFormalNameOffset), kNvmFormalNameSize);
  CopyField(record.model, sizeof record.model,
            formal.empty() ? TrimTrailingBlanks(reinterpret_cast<const char*>(inquiry + 16), 16) : formal);
  record.scan_sources = inquiry[62];
  CopyField(record.serial, sizeof record.serial, answered ? NvmSerial(nvm) : usb_serial);
}

// What the path tells of a device that could not be probed: enough for an
// address to name it, so that selecting it says it is in use, not gone.
void NoteBusyDevice(const stillimage::DeviceInterface& device, std::string_view lock_name,
                    std::vector<DeviceRecord>& busy) {
  DeviceRecord record{};
  CopyField(record.device_path, sizeof record.device_path, device.path);
  CopyField(record.lock_name, sizeof record.lock_name, lock_name);
  record.kind = kTransportKindUsb;
  record.vendor_id = device.address.vendor_id;
  record.product_id = device.address.product_id;
  CopyField(record.serial, sizeof record.serial, device.address.serial);
  try {
    busy.push_back(record);
  } catch (const std::bad_alloc&) {
    // Left out: selecting it then reads as not attached.
  }
}

}  // namespace

void SetModelRecogniser(ModelRecogniser recogniser) { g_recogniser.store(recogniser); }

bool IsRecognisedModel(const DeviceRecord& record) {
  const ModelRecogniser recogniser = g_recogniser.load();
  return recogniser == nullptr || recogniser(record);
}

std::vector<DeviceRecord> CUsbIO::GetDeviceList(std::vector<DeviceRecord>* busy) {
  LogMessage(1, "=>CUsbIO::GetDeviceList");
  std::vector<DeviceRecord> records;
  const stillimage::Enumeration found = stillimage::EnumerateDeviceInterfaces(stillimage::Which::Present);
  for (const stillimage::DeviceInterface& device : found.devices) {
    const std::string& path = device.path;
    if (!HasUsbPrefix(path)) continue;
    const std::string lock_name = GetLockName(path);
    platform::sync::NamedEvent event = CreateAccessEvent(lock_name);
    if (!event.IsValid()) continue;
    // A device another process is using keeps its lock; it is not probed.
    if (event.Wait(kAccessLockTimeoutMs) != win::WAIT_OBJECT_0) {
      if (busy != nullptr) NoteBusyDevice(device, lock_name, *busy);
      continue;
    }

    std::unique_ptr<stillimage::DeviceFile> file;
    stillimage::DeviceDescriptor descriptor;
    if (stillimage::OpenDeviceFile(path, file) == win::ERROR_SUCCESS &&
        ReadDescriptor(*file, descriptor) == win::ERROR_SUCCESS) {
      DeviceRecord record{};
      CopyField(record.device_path, sizeof record.device_path, path);
      CopyField(record.lock_name, sizeof record.lock_name, lock_name);
      record.kind = kTransportKindUsb;
      record.vendor_id = descriptor.vendor_id;
      record.product_id = descriptor.product_id;
      if (IsRecognisedModel(record)) FillIdentity(*file, record, device.address.serial);
      try {
        if (records.size() == records.capacity()) records.reserve(records.size() + kListGrowth);
        records.push_back(record);
      } catch (const std::bad_alloc&) {
        // The list stays as it was; this device is left out.
      }
    }
    file.reset();
    event.Set();
  }
  LogMessage(1, "<=CUsbIO::GetDeviceList");
  return records;
}

}  // namespace pw::engine
