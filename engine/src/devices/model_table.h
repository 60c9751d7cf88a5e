// The supported models and the transports that find and open their devices.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "devices/device_descriptor.h"
#include "transport/device_record.h"

namespace pw::engine {

class IoObject;

// The USB ids of the PW5150.
inline constexpr std::uint16_t kPW5150VendorId = 0xF0E5;
inline constexpr std::uint16_t kPW5150ProductId = 0x5150;

// The supported models in table order (the end mark is not part of the span).
std::span<const DeviceDescriptor> SupportedModels();

// The first supported model that the record is a device of; null when none.
const DeviceDescriptor* FindSupportedModel(const DeviceRecord& record);
bool IsSupportedDevice(const DeviceRecord& record);

// One transport: how its devices are found (and which it found but could not
// probe, because another process was using them), and how one of them is
// opened (null when it cannot be).
struct TransportRegistration {
  std::vector<DeviceRecord> (*enumerate)(std::vector<DeviceRecord>* busy);
  std::unique_ptr<IoObject> (*create)(const DeviceRecord& record);
};

std::span<const TransportRegistration> Transports();

}  // namespace pw::engine
