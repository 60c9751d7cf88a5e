// The README's scan through the in-process HAL, D-Bus and the device's HAL service copy.
#include "inproc_hal_scan.h"

#include <sys/statvfs.h>

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <system_error>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "bus_name.h"
#include "hal/coclasses.h"
#include "hal/inproc/module_interfaces.h"
#include "hal_copy.h"
#include "hal_session.h"
#include "service_digit.h"
#include "inproc_servers.h"
#include "local_server_activator.h"
#include "setup_lock.h"
#include "stack_bus.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "support/util/device_on.h"

namespace pw::scan {

namespace {

// The names on the stack's bus now; none when the bus cannot be asked (the
// scan then finds out itself).
std::set<std::string> NamesOnBus() {
  std::vector<std::string> names;
  try {
    const auto connection = hal::bus::ConnectToStackBus();
    if (connection == nullptr) return {};
    sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus")
        ->callMethod("ListNames")
        .onInterface("org.freedesktop.DBus")
        .storeResultsTo(names);
  } catch (const sdbus::Error&) {
    return {};
  }
  return {names.begin(), names.end()};
}

// Each copy serves one device under its coclass's bus name: the copy takes
// a digit no other installed scanner's copy holds, as `hal` picks one. A copy
// keeps the device it read at its start for as long as any client holds an
// object of it, so a new device passes over the coclasses of copies still
// running (they serve a device gone since) while another is free. Empty when
// every digit is held: `hal` then says so.
std::string CoclassDigitFor(const std::string& instance) {
  const std::set<std::string> running = NamesOnBus();
  const std::optional<std::size_t> digit =
      devinstall::ChooseDigit(devinstall::HoldersOfDigits(instance), instance, [&running](std::size_t index) {
        return running.contains(hal::bus::BusNameOf(hal::kScannerCoclasses[index]));
      });
  return digit ? std::to_string(*digit) : std::string();
}

// Why the copy could not be made. A file system too full to hold the service
// program is named as such: the copy's own error then reads "Input/output error".
std::string CopyFailure(const std::string& why) {
  const std::filesystem::path folder = devinstall::ProgramFolder();
  std::error_code error;
  const std::uintmax_t needed = std::filesystem::file_size(devinstall::DefaultServiceProgram(), error);
  struct statvfs disk {};
  if (!error && ::statvfs(folder.c_str(), &disk) == 0 &&
      static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize < needed) {
    return "cannot make the HAL service copy in " + folder.string() + ": the disk is full (" +
           std::to_string(static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize / 1024) + " KiB free, " +
           std::to_string(needed / 1024) + " KiB needed)";
  }
  return "cannot make the HAL service copy: " + why;
}

}  // namespace

BatchResult ScanBatchThroughInProcessHal(const std::filesystem::path& inproc_library,
                                         const std::filesystem::path& buffer_library, const std::string& device_path,
                                         const ScanSettings& settings, StripSink& sink,
                                         const ReadProgress& progress) {
  BatchResult result;
  std::string instance;
  for (const stillimage::DeviceInterface& found : stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices) {
    if (found.path == device_path) instance = found.instance;
  }
  if (instance.empty()) {
    result.failure = "the scanner " + device_path + " is not installed";
    return result;
  }
  // Registration rewrites keys that a scan beside this one reads: one scan of
  // the root sets up at a time, until its in-process HAL exists.
  std::optional<SetupLock> setup(std::in_place);
  if (!setup->failure().empty()) {
    result.failure = "cannot set up the HAL: " + setup->failure();
    return result;
  }
  // The device's program copy of the HAL service, registered as a plain local
  // server: the bus starts it at the first call.
  std::ostringstream out;
  std::ostringstream err;
  std::vector<std::string> hal_command = {"hal", "--instance", instance, "--local-server"};
  if (const std::string digit = CoclassDigitFor(instance); !digit.empty()) {
    hal_command.insert(hal_command.end(), {"--digit", digit});
  }
  if (devinstall::InstallHalCopy(hal_command, out, err) != 0) {
    result.failure = CopyFailure(err.str());
    return result;
  }
  registry::Key key;
  std::string clsid_text;
  std::optional<com::CLSID> service;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance)) == 0 &&
      key.GetString("HAL_CLSID", clsid_text) == 0) {
    service = com::ParseGuid(std::string_view(clsid_text));
  }
  if (!service) {
    result.failure = "the device key holds no HAL_CLSID";
    return result;
  }
  // A copy the bus starts watches no device: the device is present, as this run installed it.
  platform::sync::EventOptions online;
  online.initially_set = true;
  online.rights = platform::sync::SignalRights::OwnerOnly;
  const auto name = support::DeviceOnEventName(*platform::Utf8ToUtf16(device_path));
  const platform::sync::NamedEvent event =
      name ? platform::sync::NamedEvent::Create(*name, online) : platform::sync::NamedEvent();
  // The in-process HAL and the buffer classes, registered as set-up registers
  // them; the in-process HAL is created by its class as its clients create it.
  for (const std::filesystem::path& server : {inproc_library, buffer_library}) {
    if (!devinstall::RegisterInprocServer(server).empty()) {
      result.failure = "cannot register " + server.string();
      return result;
    }
  }
  // The event lives while the scan does; the set-up is done once the in-process HAL exists.
  return ScanBatchThroughServiceCopy(*service, settings, sink, progress, [&setup] { setup.reset(); });
}

BatchResult ScanBatchThroughServiceCopy(const com::CLSID& service, const ScanSettings& settings, StripSink& sink,
                                        const ReadProgress& progress, const std::function<void()>& created) {
  BatchResult result;
  hal::bus::InstallLocalServerActivator();
  com::ComPtr<hal::IKELHAL> hal;
  if (const com::HRESULT hr = hal.CreateInstance(hal::kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER);
      com::FAILED(hr)) {
    com::SetLocalServerActivator({});
    result.failure = hr == com::REGDB_E_CLASSNOTREG
                         ? "the in-process HAL (libPW5150IP.so) is not registered: register it with "
                           "sudo pw5150-devinstall inproc"
                         : "cannot create the in-process HAL";
    return result;
  }
  if (created) created();
  result = ScanBatchThroughHal(*hal, service, settings, sink, progress);
  hal = nullptr;
  com::SetLocalServerActivator({});
  return result;
}

}  // namespace pw::scan
