// Finds the hive files under the registry area folder, one object per file and process.
#include "hive_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/root.h"

namespace pw::platform::registry::detail {

namespace {

// Keyed by path: the area folder follows $PW5150_ROOT, which a process may change.
HiveFile& HiveAt(const std::filesystem::path& path, mode_t mode) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<HiveFile>> hives;
  std::lock_guard lock(mutex);
  auto& slot = hives[path.string()];
  if (!slot) slot = std::make_unique<HiveFile>(path, mode);
  return *slot;
}

// Under the system folders the registry folder is root's: an ordinary account
// keeps its own hive in its configuration folder, which it may create. Under
// $PW5150_ROOT (and for root) the hives stay side by side.
std::filesystem::path UserHiveFolder() {
  const char* root = std::getenv("PW5150_ROOT");
  if ((root != nullptr && root[0] != '\0') || ::geteuid() == 0) {
    return platform::AreaFolder(platform::Area::Registry);
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "pw5150" / "registry";
  // The account's own home, not whatever HOME says (sudo may keep the caller's).
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir) / ".config" / "pw5150" / "registry";
  }
  return platform::AreaFolder(platform::Area::Registry);
}

}  // namespace

HiveFile& MachineHive() {
  return HiveAt(platform::AreaFolder(platform::Area::Registry) / "machine.reg", 0644);
}

HiveFile& UserHive() {
  const std::string name = "user-" + std::to_string(::geteuid()) + ".reg";
  return HiveAt(UserHiveFolder() / name, 0600);
}

}  // namespace pw::platform::registry::detail
