// The age rule of the debug log file (DELETELOG).
#include "debug_log/log_file_age.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace pw::engine {

namespace {
constexpr std::int64_t kSecondsPerDay = 86400;
}  // namespace

// Integer division drops the time of day; for example, 90000 seconds after the epoch is day 1.
std::int64_t TodayUtcDay() { return static_cast<std::int64_t>(std::time(nullptr)) / kSecondsPerDay; }

void DeleteLogFileIfOlderThan(const std::filesystem::path& file, std::uint32_t days, std::int64_t today) {
  struct statx info {};
  // With AT_SYMLINK_NOFOLLOW, a symbolic link is dated by the link itself. A missing file or a
  // failed statx leaves things as they are.
  if (statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0) return;
  if ((info.stx_mask & STATX_BTIME) == 0) return;
  const std::int64_t created_day = info.stx_btime.tv_sec / kSecondsPerDay;
  // For example, a file created on day 100, checked on day 107 with days 7, gives 7 >= 7 and is
  // removed. A days value of 0 removes any dated file.
  if (today - created_day >= static_cast<std::int64_t>(days)) {
    std::error_code ignored;
    // A failed removal is swallowed through the error_code overload.
    std::filesystem::remove(file, ignored);
  }
}

}  // namespace pw::engine
