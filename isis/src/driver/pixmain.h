// PixMain: the driver's one export, dispatching the host's messages.
#pragma once

#include <cstdint>

#include "isishost/host_record.h"

namespace pw::isis {

// The log name of a message, as the trace writes it; null for messages without one.
const char* MessageLogName(std::uint32_t message);

std::int32_t DispatchMessage(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);

}  // namespace pw::isis
