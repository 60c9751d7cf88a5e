// CUsbIO: opening, checking and closing the still-image device file, and the connection-speed probe.
#include "transport/usb_io.h"

#include <cstring>

#include "debug_log/debug_log.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/hub_port.h"
#include "platform/system/os_version.h"
#include "platform/win_error.h"
#include "transport/nvm_identity.h"

namespace pw::engine {

namespace {

constexpr std::uint32_t kLongPipeTimeoutMs = 30000;

// The connection speeds of the hub's speed codes; a code faster than high speed
// reads the whole remainder in one go as high speed does.
std::uint32_t SpeedOfCode(std::uint8_t code) {
  switch (code) {
    case 0: return 1;
    case 1: return 12;
    default: return 480;
  }
}

// Gives the probe's take of the access event back on every path.
class EventTake {
 public:
  explicit EventTake(platform::sync::NamedEvent& event) : event_(event) {}
  ~EventTake() {
    event_.Set();
    event_.Close();
  }
  EventTake(const EventTake&) = delete;
  EventTake& operator=(const EventTake&) = delete;

 private:
  platform::sync::NamedEvent& event_;
};

}  // namespace

CUsbIO::CUsbIO() {
  set_port_type("USB Unlink");
  set_port_address("USB");
  platform::OsVersionInfoEx extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  std::uint32_t major = 0;
  bool known = platform::GetVersionEx(extended);
  if (known) {
    major = extended.dwMajorVersion;
  } else {
    platform::OsVersionInfo basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    known = platform::GetVersionEx(basic);
    if (known) major = basic.dwMajorVersion;
  }
  windows2000_ = known && major >= 5;
  long_timeouts_ = known && major >= 6;
  pipe_timeout_ms_ = long_timeouts_ ? kLongPipeTimeoutMs : 0;
  LogMessage(1, "osvi.dwMajorVersion=%u\n", major);
}

CUsbIO::~CUsbIO() { CUsbIO::TerminateDevice(); }

bool CUsbIO::InitializeDevice(const DeviceRecord& record) {
  LogMessage(1, "=>CUsbIO::InitializeDevice");
  DeviceRecord wanted = record;
  bool result = false;
  // The record's device is tried, then (once) the attached device that matches it.
  for (int pass = 0; pass < 2; ++pass) {
    bool search_again = false;
    result = InitializeOnce(wanted, search_again);
    if (result || !search_again) break;
    if (pass == 1) {
      set_error(kErrorDeviceGone);
      break;
    }
    const std::vector<DeviceRecord> attached = GetDeviceList();
    const DeviceRecord* found = nullptr;
    for (const DeviceRecord& candidate : attached) {
      if (candidate.kind == wanted.kind && candidate.product_id == wanted.product_id &&
          candidate.vendor_id == wanted.vendor_id &&
          (wanted.SerialText().empty() || candidate.SerialText() == wanted.SerialText())) {
        found = &candidate;
        break;
      }
    }
    if (!found) {
      set_error(kErrorDeviceGone);
      break;
    }
    wanted = *found;
  }
  if (!result) TerminateDevice();
  LogMessage(1, "<=CUsbIO::InitializeDevice ret=%d", result ? 1 : 0);
  return result;
}

bool CUsbIO::InitializeOnce(DeviceRecord& record, bool& search_again) {
  mutable_record() = record;
  const std::string path(record.DevicePathText());
  if (path.empty()) {
    search_again = true;
    return false;
  }
  device_path_ = path;
  std::unique_ptr<stillimage::DeviceFile> file;
  if (stillimage::OpenDeviceFile(path, file) != win::ERROR_SUCCESS) {
    search_again = true;
    return false;
  }

  stillimage::DeviceDescriptor descriptor;
  std::uint8_t nvm[kNvmDataSize] = {};
  bool in_use = false;
  {
    platform::sync::NamedEvent event = CreateAccessEvent(record.LockNameText());
    if (!event.IsValid()) {
      set_error(kErrorTransport);
      return false;
    }
    if (event.Wait(kAccessLockTimeoutMs) != win::WAIT_OBJECT_0) {
      set_error(kErrorTransport);
      return false;
    }
    EventTake take(event);
    if (file->GetDeviceDescriptor(descriptor) != win::ERROR_SUCCESS) {
      set_error(kErrorTransport);
      return false;
    }
    // A failed read leaves the record zero, which reads as no serial.
    std::uint32_t system_error = 0;
    in_use = !DoSimpleIo(*file, kReadNvmDataBlock.data(), nvm, kNvmDataSize, 0, &system_error) &&
             system_error == win::ERROR_BUSY;
  }
  file.reset();
  LogMessage(1, "  Check device %s is USB: VID=%04X PID=%04X DeviceVer=%04X", path.c_str(), descriptor.vendor_id,
             descriptor.product_id, descriptor.release);

  const std::string_view serial = NvmSerial(nvm);
  if (record.kind == kTransportKindUsb && record.product_id == descriptor.product_id &&
      record.vendor_id == descriptor.vendor_id &&
      (record.SerialText().empty() || record.SerialText() == serial || in_use)) {
    // Another program holding the interface hides the NVM serial: the record's
    // (from the USB serial string) is trusted, so the scanner stays listed and
    // its commands report that it is in use instead of a search calling it gone.
    interrupt_.Cancel();
    ProbeConnectionSpeed();
    set_port_type("USB");
    return IoObject::InitializeDevice(record);
  }
  LogMessage(1, "It does not match the traget USB ID. Reset is necessary.");
  search_again = true;
  return false;
}

bool CUsbIO::TerminateDevice() {
  LogMessage(1, "=>CUsbIO::TerminateDevice");
  interrupt_.Cancel();
  IoObject::TerminateDevice();
  LogMessage(1, "<=CUsbIO::TerminateDevice");
  return true;
}

bool CUsbIO::CheckDevice() {
  LogMessage(1, "=>CUsbIO::CheckDevice");
  std::unique_ptr<stillimage::DeviceFile> file;
  bool result = !device_path_.empty() && stillimage::OpenDeviceFile(device_path_, file) == win::ERROR_SUCCESS;
  if (result && !windows2000_) {
    stillimage::DeviceDescriptor descriptor;
    result = file->GetDeviceDescriptor(descriptor) == win::ERROR_SUCCESS &&
             descriptor.vendor_id == device_record().vendor_id &&
             descriptor.product_id == device_record().product_id;
  }
  file.reset();
  LogMessage(1, "<=CUsbIO::CheckDevice ret=%d", result ? 1 : 0);
  return result;
}

void CUsbIO::ProbeConnectionSpeed() {
  connection_speed_ = 0;
  if (!windows2000_) return;
  const stillimage::Enumeration devices = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  const DeviceRecord& record = device_record();
  int lowest = -1;
  for (const stillimage::DeviceInterface& device : devices.devices) {
    if (device.address.vendor_id != record.vendor_id || device.address.product_id != record.product_id) continue;
    stillimage::PortInfo port;
    const std::uint32_t error =
        stillimage::QueryHubPort(device.address.vendor_id, device.address.product_id, device.driver_key, port);
    if (error == win::ERROR_DEVICE_NOT_CONNECTED) continue;  // an empty port
    if (error != win::ERROR_SUCCESS) break;                  // a hub that cannot be read ends the probe
    if (!port.connected) continue;
    const int code = static_cast<int>(port.speed);
    // The slowest matching port decides; a later equal one replaces an earlier one.
    if (lowest < 0 || code <= lowest) lowest = code;
  }
  if (lowest >= 0) connection_speed_ = SpeedOfCode(static_cast<std::uint8_t>(lowest));
}

std::unique_ptr<IoObject> CreateUsbTransport(const DeviceRecord& record) {
  std::unique_ptr<CUsbIO> transport;
  try {
    transport = std::make_unique<CUsbIO>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!transport->InitializeDevice(record)) return nullptr;
  return transport;
}

}  // namespace pw::engine
