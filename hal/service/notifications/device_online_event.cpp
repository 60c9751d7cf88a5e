// The device-online event's name and creation.
#include <algorithm>

#include "device_notifications.h"

namespace pw::hal::service {

namespace {

constexpr std::u16string_view kClassGuid = u"#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

}  // namespace

std::u16string DeviceOnlineEventName(const std::u16string& symbolic_name) {
  std::u16string upper = symbolic_name;
  // Only ASCII letters are upper-cased, and every other character passes through.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; });
  const auto start = upper.find(u"VID_");
  const auto end = upper.find(kClassGuid);
  if (start == std::u16string::npos || end == std::u16string::npos || end < start) return {};
  std::u16string middle = upper.substr(start, end - start);
  std::replace(middle.begin(), middle.end(), u'&', u'_');
  return u"Global\\KEL_" + middle + u"_ON";
}

platform::sync::NamedEvent CreateDeviceOnlineEvent(const std::u16string& symbolic_name) {
  const std::u16string name = DeviceOnlineEventName(symbolic_name);
  // This default-constructed event is the invalid one that callers test with IsValid.
  if (name.empty()) return {};
  platform::sync::EventOptions options;
  // With a manual reset, the event stays signalled for every waiter until a completed removal
  // resets it.
  options.reset = platform::sync::ResetMode::Manual;
  options.rights = platform::sync::SignalRights::OwnerOnly;
  return platform::sync::NamedEvent::Create(name, options);
}

}  // namespace pw::hal::service
