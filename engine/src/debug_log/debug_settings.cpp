// The engine's debug settings as the registry gives them.
#include "debug_log/debug_settings.h"

#include "platform/registry/key.h"
#include "platform/root.h"
#include "platform/win_error.h"

namespace pw::engine {

namespace {

// Registry key whose values ReadDebugSettings reads.
constexpr char16_t kSettingsKey[] = u"Software\\TavroData\\TWAIN";
// A SAVEPATH that is empty or longer than this many bytes is ignored, and the default folder
// stays.
constexpr std::size_t kMaxSavePathBytes = 256;

}  // namespace

// Takes the larger of the two levels; on a tie both are the same. For example, debug 3 and driver
// 1 give 3, while debug 2 and driver 5 give 5.
std::uint32_t EffectiveDebugLevel(std::uint32_t debug_level, std::uint32_t driver_level) {
  return driver_level >= debug_level ? driver_level : debug_level;
}

DebugSettings ReadDebugSettings() {
  DebugSettings settings;
  settings.save_path = platform::AreaFolder(platform::Area::Logs) / "engine";

  registry::Key key;
  // When the key cannot be opened, the defaults stand: the log-area folder, level 0, buffered
  // logging and a deletion age of 0.
  if (key.Open(registry::HKEY_LOCAL_MACHINE, kSettingsKey, registry::KEY_READ) != win::ERROR_SUCCESS) {
    return settings;
  }
  std::string path;
  if (key.GetString(u"SAVEPATH", path) == win::ERROR_SUCCESS && !path.empty() && path.size() <= kMaxSavePathBytes) {
    settings.save_path = path;  // a folder: "CVDrv.txt" and the dumps go inside it
  }
  // Both levels start at 0, so a missing value never raises the effective level.
  std::uint32_t debug_level = 0;
  std::uint32_t driver_level = 0;
  key.GetDword(u"DEBUGLEVEL", debug_level);
  key.GetDword(u"DRIVERLEVEL", driver_level);
  settings.level = EffectiveDebugLevel(debug_level, driver_level);
  // Starts at 1, so a missing BUFFERED_LOG keeps buffering; only an explicit 0 turns it off.
  std::uint32_t buffered = 1;
  key.GetDword(u"BUFFERED_LOG", buffered);
  settings.buffered = buffered != 0;
  key.GetDword(u"DELETELOG", settings.delete_after_days);
  return settings;
}

}  // namespace pw::engine
