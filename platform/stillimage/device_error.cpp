// errno values as the device layer's Windows error codes.
#include "platform/stillimage/device_error.h"

#include <cerrno>
#include <utility>

#include "platform/win_error.h"

namespace pw::platform::stillimage {

namespace {

// Rows are searched in order and the first match wins. Several errno values share one code, so the
// mapping cannot be reversed. For example, ENOENT and ECONNREFUSED both give
// ERROR_DEVICE_NOT_CONNECTED.
constexpr std::pair<int, std::uint32_t> kErrnoTable[] = {
    {0, win::ERROR_SUCCESS},
    {ETIMEDOUT, win::ERROR_SEM_TIMEOUT},
    {ECANCELED, win::ERROR_OPERATION_ABORTED},
    // The peer went away or never listened: the device is not attached.
    {EPIPE, win::ERROR_DEVICE_NOT_CONNECTED},
    {ECONNRESET, win::ERROR_DEVICE_NOT_CONNECTED},
    {ECONNREFUSED, win::ERROR_DEVICE_NOT_CONNECTED},
    {ENOTCONN, win::ERROR_DEVICE_NOT_CONNECTED},
    {ENOENT, win::ERROR_DEVICE_NOT_CONNECTED},
    {ENODEV, win::ERROR_DEVICE_NOT_CONNECTED},
    {ENXIO, win::ERROR_DEVICE_NOT_CONNECTED},
    {ESHUTDOWN, win::ERROR_DEVICE_NOT_CONNECTED},
    {EACCES, win::ERROR_ACCESS_DENIED},
    {EPERM, win::ERROR_ACCESS_DENIED},
    {EBUSY, win::ERROR_BUSY},
    {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY},
    {ENOBUFS, win::ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, win::ERROR_INVALID_PARAMETER},
    {ENAMETOOLONG, win::ERROR_INVALID_PARAMETER},
    {EOPNOTSUPP, win::ERROR_NOT_SUPPORTED},
};

}  // namespace

// An errno absent from the table, such as EIO, becomes ERROR_GEN_FAILURE. Zero maps to
// ERROR_SUCCESS, so a success value can be passed straight through.
std::uint32_t ErrnoToWinError(int error_number) {
  for (const auto& [from, to] : kErrnoTable) {
    if (from == error_number) return to;
  }
  return win::ERROR_GEN_FAILURE;
}

}  // namespace pw::platform::stillimage
