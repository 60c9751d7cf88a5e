// The engine's debug log, switched on through the registry values it reads at its start.
#include "debug_log_switch.h"

#include <gtest/gtest.h>

#include "debug_log/debug_log.h"
#include "platform/registry/key.h"

namespace pw::engine::testing {

void RestartDebugLogInto(const std::filesystem::path& folder, std::uint32_t level) {
  std::filesystem::create_directories(folder);
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), 0u);
  ASSERT_EQ(key.SetString(u"SAVEPATH", folder.string()), 0u);
  ASSERT_EQ(key.SetDword(u"DEBUGLEVEL", level), 0u);
  ASSERT_EQ(key.SetDword(u"BUFFERED_LOG", 0), 0u);
  StopDebugLog();
  StartDebugLog();
}

}  // namespace pw::engine::testing
