// Creating a dump file in the log-data folder without ever replacing or following anything.
#include "dump_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace pw::support::detail {
namespace {

// The bare stem is tried first, then stems "~1" through "~999", so at most 1000 names are tried
// before giving up.
constexpr int kMaxSuffix = 999;

// Rejects a name that could leave the folder or name the folder itself, such as a stem holding "/"
// or a name of "." or "..".
bool IsOneComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A short write continues from where it stopped, and a write interrupted by a signal is retried;
// any other error returns false.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> WriteDumpFile(const std::filesystem::path& folder,
                                                   const std::string& stem,
                                                   const std::string& extension,
                                                   std::string_view text) {
  for (int suffix = 0; suffix <= kMaxSuffix; ++suffix) {
    const std::string name =
        (suffix == 0 ? stem : stem + "~" + std::to_string(suffix)) + "." + extension;
    // A name that is not one component cannot be repaired by a suffix, so the search stops here
    // instead of trying further suffixes.
    if (!IsOneComponent(name)) return std::nullopt;
    const std::filesystem::path path = folder / name;
    // O_EXCL fails on anything already under the name and O_NOFOLLOW refuses a final link, so no
    // existing file is ever truncated.
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
    if (!fd) {
      if (errno == EEXIST) continue;  // also a link planted under the name: never followed
      return std::nullopt;
    }
    // A failed write leaves the partly written file in place and yields nullopt.
    if (!WriteAll(fd.get(), text)) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

}  // namespace pw::support::detail
