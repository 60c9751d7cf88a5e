// Finds the hive files under the registry area folder, one object per file and process.
#include "hive_store.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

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

}  // namespace

HiveFile& MachineHive() {
  return HiveAt(platform::AreaFolder(platform::Area::Registry) / "machine.reg", 0644);
}

HiveFile& UserHive() {
  const std::string name = "user-" + std::to_string(::geteuid()) + ".reg";
  return HiveAt(platform::AreaFolder(platform::Area::Registry) / name, 0600);
}

}  // namespace pw::platform::registry::detail
