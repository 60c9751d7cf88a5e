// ListStiDevices: the host's device list (tag 1537) from the still-image devices whose description names the model.
#pragma once

#include <cstdint>
#include <string>

#include "isishost/host_record.h"

namespace pw::isis {

inline constexpr std::uint32_t kDeviceEntrySize = 50;

// The entry text of a device on `port_name`: "USB  ID#n - " then vendor,
// model and firmware padded to 8, 16 and 4 characters.
std::string DeviceEntryText(const std::string& port_name);

// Counting form (`counting` nonzero): adds the matching devices to `index`.
// Listing form: adds one entry of constraint `constraint_id` per matching
// device not yet listed, raising `index` and `listed`. 1 when any matched.
std::int32_t ListStiDevices(std::int32_t counting, HostRecord* host, std::uint32_t constraint_id,
                            std::uint32_t& index, std::uint32_t& listed);

}  // namespace pw::isis
