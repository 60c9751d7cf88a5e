// errno to Windows error code, as a table.
#include "errno_map.h"

#include <cerrno>

#include "platform/win_error.h"

namespace pw::platform::sync {

namespace {

struct ErrnoCase {
  int error;
  std::uint32_t win;
};

// Searched linearly. A symbolic-link loop counts as access denied, together with the permission
// and read-only errors.
constexpr ErrnoCase kErrnoCases[] = {
    {ENOENT, win::ERROR_FILE_NOT_FOUND},
    {ENOTDIR, win::ERROR_PATH_NOT_FOUND},
    {ELOOP, win::ERROR_ACCESS_DENIED},
    {EACCES, win::ERROR_ACCESS_DENIED},
    {EPERM, win::ERROR_ACCESS_DENIED},
    {EROFS, win::ERROR_ACCESS_DENIED},
    {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY},
    {ENOSPC, win::ERROR_DISK_FULL},
    {EDQUOT, win::ERROR_DISK_FULL},
    {ENAMETOOLONG, win::ERROR_INVALID_NAME},
};

}  // namespace

std::uint32_t WinErrorFromErrno(int error) {
  for (const ErrnoCase& c : kErrnoCases) {
    if (c.error == error) return c.win;
  }
  // Any errno not listed, 0 included, becomes ERROR_GEN_FAILURE.
  return win::ERROR_GEN_FAILURE;
}

}  // namespace pw::platform::sync
