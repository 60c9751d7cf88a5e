// The README's scan through the in-process HAL, D-Bus and the device's HAL service copy.
#include "inproc_hal_scan.h"

#include <sstream>

#include "hal/inproc/module_interfaces.h"
#include "hal_copy.h"
#include "hal_session.h"
#include "inproc_servers.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "support/util/device_on.h"

namespace pw::scan {

BatchResult ScanBatchThroughInProcessHal(const std::filesystem::path& inproc_library,
                                         const std::filesystem::path& buffer_library, const std::string& device_path,
                                         const ScanSettings& settings, const PageSink& sink,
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
  // The device's program copy of the HAL service, registered as a plain local
  // server: the bus starts it at the first call.
  std::ostringstream out;
  std::ostringstream err;
  if (devinstall::InstallHalCopy({"hal", "--instance", instance, "--local-server"}, out, err) != 0) {
    result.failure = "cannot make the HAL service copy: " + err.str();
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
  hal::bus::InstallLocalServerActivator();
  com::ComPtr<hal::IKELHAL> hal;
  if (const com::HRESULT hr = hal.CreateInstance(hal::kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER);
      com::FAILED(hr)) {
    result.failure = "cannot create the in-process HAL";
    return result;
  }
  result = ScanBatchThroughHal(*hal, *service, settings, sink, progress);
  hal = nullptr;
  com::SetLocalServerActivator({});
  return result;
}

}  // namespace pw::scan
