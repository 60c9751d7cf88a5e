// Whether the HAL service has marked a device as present.
#include "support/util/device_on.h"

#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/strings.h"

namespace pw::support {
namespace {

constexpr std::u16string_view kVendorMark = u"VID_";
// The still-image device interface class.
constexpr std::u16string_view kInterfaceClass = u"#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

}  // namespace

std::optional<std::u16string> DeviceOnEventName(std::u16string_view devicePath) {
  // Upper-casing first lets both marks match in any case and makes the event name upper case; only
  // a to z change.
  const std::u16string upper = ToUpperCopy(devicePath);
  const std::size_t vendor = upper.find(kVendorMark);
  const std::size_t interface_class = upper.find(kInterfaceClass);
  if (vendor == std::u16string::npos || interface_class == std::u16string::npos ||
      interface_class < vendor) {
    return std::nullopt;
  }
  std::u16string part = upper.substr(vendor, interface_class - vendor);
  for (char16_t& c : part) {
    if (c == u'&') c = u'_';
  }
  return u"Global\\KEL_" + part + u"_ON";
}

bool IsDeviceOn(std::u16string_view devicePath) {
  const auto name = DeviceOnEventName(devicePath);
  if (!name) return false;
  const platform::sync::NamedEvent event =
      platform::sync::NamedEvent::Open(*name, platform::sync::Access::Synchronize);
  // Wait(0) does not block: an event that cannot be opened and an event that is not set both give
  // false.
  return event.IsValid() && event.Wait(0) == win::WAIT_OBJECT_0;
}

bool IsDeviceOn(std::string_view utf8DevicePath) {
  const auto path = platform::Utf8ToUtf16(utf8DevicePath);
  // Input that is not valid UTF-8 counts as "not present".
  return path && IsDeviceOn(*path);
}

}  // namespace pw::support
