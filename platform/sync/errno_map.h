// Windows error codes for the errno values of the calls this layer makes.
#pragma once

#include <cstdint>

namespace pw::platform::sync {

std::uint32_t WinErrorFromErrno(int error);

}  // namespace pw::platform::sync
