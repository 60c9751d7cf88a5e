// The HAL service copy registered for an installed scanner, which its clients reach over the bus.
#include "service_copy.h"

#include <string_view>

#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"

namespace pw::scan {

std::optional<com::CLSID> RegisteredServiceCopy(const std::string& instance) {
  registry::Key device;
  std::string text;
  if (device.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance), registry::KEY_READ) !=
          win::ERROR_SUCCESS ||
      device.GetString("HAL_CLSID", text) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::optional<com::CLSID> clsid = com::ParseGuid(std::string_view(text));
  if (!clsid) return std::nullopt;
  registry::Key server;
  if (server.Open(registry::HKEY_CLASSES_ROOT, u"CLSID\\" + com::FormatGuidU16(*clsid) + u"\\LocalServer32",
                  registry::KEY_READ) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  return clsid;
}

}  // namespace pw::scan
