// The service's view of its device: the device-online event, presence at start, NoButtonPoll, arrival and removal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/service/service_control.h"
#include "platform/sync/named_event.h"
#include "service_module.h"
#include "support/log/log_block.h"

namespace pw::hal::service {

using platform::service::kDeviceArrival;
using platform::service::kDeviceQueryRemoveFailed;
using platform::service::kDeviceRemoveComplete;

// "Global\KEL_" + the text from "VID_" up to the device class's GUID, '&' as
// '_', + "_ON", all in upper case; empty when either part is missing.
std::u16string DeviceOnlineEventName(const std::u16string& symbolic_name);

// The device-online event, opened or created. Only this account may set or
// reset it (others may wait on it): no other process can switch a device
// off-line for the LLDs. An invalid event when no name can be built.
platform::sync::NamedEvent CreateDeviceOnlineEvent(const std::u16string& symbolic_name);

// Whether the copy's device is among the present devices of the still-image
// class; the comparisons and failures go to `log`.
bool IsOnLine(const std::u16string& symbolic_name, support::LogBlock& log);

// HKLM "software\lumora\KEL" NoButtonPoll: true only for the REG_DWORD 0x4477.
bool NoButtonPoll();

// On arrival: the device path is kept in lower case from then on, and the
// serial the hub reads from the device's port is stored in lower case in the
// device key when it differs (ignoring case) from the stored one and is a
// serial the platform accepts.
void UpdateSerialNumber(InstanceConfiguration& configuration);

// A device-interface notification (type 0x8000, 0x8002 or 0x8004 and the
// device's name): when it is the copy's device, the serial is updated on
// arrival, the online event follows, and every scanner object is told.
void DeviceEvent(CKELHALServiceModuleT& module, const platform::sync::NamedEvent& online, std::uint32_t event_type,
                 const std::u16string& device_name);

}  // namespace pw::hal::service
