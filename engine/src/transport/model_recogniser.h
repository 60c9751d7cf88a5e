// Which enumerated devices the engine probes for their identity (set by the model table).
#pragma once

#include "transport/device_record.h"

namespace pw::engine {

// Answers whether the model registration knows the device of a record that holds
// only its path, lock name, kind and USB ids. Without one every device is probed.
using ModelRecogniser = bool (*)(const DeviceRecord& record);

void SetModelRecogniser(ModelRecogniser recogniser);
bool IsRecognisedModel(const DeviceRecord& record);

}  // namespace pw::engine
