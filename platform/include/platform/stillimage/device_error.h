// How failures of the device layer's underpinnings read as Windows error codes.
#pragma once

#include <cstdint>
#include "platform/layer_namespaces.h"

namespace pw::platform::stillimage {

// The codes the device layer answers with, and what they mean to a caller:
//   ERROR_SUCCESS               done
//   ERROR_SEM_TIMEOUT           the device did not answer within the time-out
//   ERROR_OPERATION_ABORTED     another thread cancelled the wait
//   ERROR_DEVICE_NOT_CONNECTED  the device is installed but not attached, or went away
//   ERROR_FILE_NOT_FOUND        no installed device has this path
//   ERROR_GEN_FAILURE           the device failed the transfer or broke the protocol
//   ERROR_ACCESS_DENIED         the system refused access to the device
//   ERROR_BUSY                  another process holds the device's interface
//   ERROR_INVALID_PARAMETER     the caller's arguments cannot be carried
//   ERROR_NOT_ENOUGH_MEMORY     out of memory
//   ERROR_NOT_SUPPORTED         the backend cannot do this
// Maps an errno value of a socket or file operation to one of them.
std::uint32_t ErrnoToWinError(int error_number);

}  // namespace pw::platform::stillimage
