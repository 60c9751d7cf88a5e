// Facts a module reads about itself and the machine: file version, power-off switch, search folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dylib/module.h"
#include "platform/dylib/search_path.h"
#include "platform/registry/key.h"
#include "support/util/file_version.h"
#include "support/util/power_off.h"
#include "support/util/search_path.h"

namespace pw::support {
namespace {

namespace fs = std::filesystem;

// Reads the test binary's own version note. Each invalid input falls back to the placeholder "X,
// X, X, X".
TEST(UtilFileVersionTest, ReadsTheVersionNoteOfAModule) {
  const fs::path self = dylib::CurrentModule().path;
  EXPECT_EQ(GetFileVersionString(self), PW5150_FILE_VERSION);

  // The test environment must set PW5150_ROOT to a writable scratch folder.
  const fs::path root = std::getenv("PW5150_ROOT");
  std::ofstream(root / "text.dll") << "not a module";
  {
    std::ifstream in(self, std::ios::binary);
    // Keeps only the first 64 bytes of a real module, which gives a valid header with nothing
    // after it.
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(root / "cut.so", std::ios::binary) << head;  // an ELF header and nothing after
  }
  // The inputs are a text file named like a library, a truncated module, a file that does not
  // exist, and a directory.
  for (const fs::path& path : {root / "text.dll", root / "cut.so", root / "missing.so", root}) {
    EXPECT_EQ(GetFileVersionString(path), "X, X, X, X") << path;
  }
}

TEST(UtilPowerOffTest, ReadsTheSwitchFromThe64BitView) {
  using namespace registry;
  // With no value written yet, power-off is not disabled.
  EXPECT_FALSE(IsPowerOffDisabled());
  struct Case {
    std::uint32_t view;
    bool dword;
    std::uint32_t value;
    bool disabled;
  };
  // Only a DWORD of 1 in the 64-bit registry view disables power-off. A string "1" or a DWORD in
  // the 32-bit view leaves it enabled.
  const Case cases[] = {
      {KEY_WOW64_64KEY, true, 1, true},
      {KEY_WOW64_64KEY, true, 0, false},
      {KEY_WOW64_64KEY, false, 1, false},  // a string is no DWORD
      {KEY_WOW64_32KEY, true, 1, false},   // the 32-bit view does not count
  };
  for (const Case& c : cases) {
    const Key machine(HKEY_LOCAL_MACHINE);
    Key key(HKEY_LOCAL_MACHINE);
    // The view flag in the access mask chooses which registry view the value is written to.
    ASSERT_EQ(key.Create(machine, "Software\\Lumora", KEY_READ | KEY_WRITE | c.view), 0u);
    ASSERT_EQ(c.dword ? key.SetDword("DisablePowerOff", c.value) : key.SetString("DisablePowerOff", "1"), 0u);
    EXPECT_EQ(IsPowerOffDisabled(), c.disabled) << c.view << " " << c.dword << " " << c.value;
    // The value is deleted so that each case starts with no switch present.
    ASSERT_EQ(key.DeleteValue("DisablePowerOff"), 0u);
  }
}

TEST(UtilSearchPathTest, TheMakersFolderGoesFirstOncePerProcess) {
  // Clears the per-process markers so that the first setup call does its full work.
  unsetenv("Lumora2010");
  unsetenv("Lumora2010_32");
  ASSERT_TRUE(dylib::SetSearchFolders({"/opt/other"}));
  const fs::path maker = CommonFilesFolder();
  // The maker's folder is root/common/Lumora, with a trailing separator.
  EXPECT_EQ(maker, fs::path(std::getenv("PW5150_ROOT")) / "common" / "Lumora" / "");

  // The first call sets the marker variable to "true" and puts the maker's folder in front of the
  // one existing folder.
  EXPECT_TRUE(SetupCommonFilesPath("Lumora2010"));
  EXPECT_STREQ(std::getenv("Lumora2010"), "true");
  auto folders = dylib::SearchFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ((folders[0] / "").lexically_normal(), maker.lexically_normal());

  // A second module of the system in the same process finds the marker.
  ASSERT_TRUE(dylib::SetSearchFolders({"/opt/other"}));
  // The marker is already set, so the call still succeeds but adds nothing; the single folder set
  // just above stays alone.
  EXPECT_TRUE(SetupCommonFilesPath("Lumora2010"));
  EXPECT_EQ(dylib::SearchFolders().size(), 1u);
  // A null folder is refused.
  EXPECT_FALSE(PrependToPath(nullptr));
}

// With PW5150_ROOT set, every folder lies under it; with it unset, the folders resolve to fixed
// installed locations.
TEST(UtilSearchPathTest, KnownFoldersLieUnderTheRootOrInTheirInstalledPlaces) {
  const fs::path root = std::getenv("PW5150_ROOT");
  EXPECT_EQ(WindowsFolder(), root / "windows");
  EXPECT_EQ(SystemFolder(), root / "system");
  EXPECT_EQ(UserAppDataFolder(), root / "appdata");
  EXPECT_EQ(ProgramFilesFolder(), root / "programfiles");
  const std::string saved = root.string();
  unsetenv("PW5150_ROOT");
  // In installed mode, the user app-data folder follows XDG_CONFIG_HOME.
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(WindowsFolder(), "/etc/pw5150");
  EXPECT_EQ(ProgramFilesFolder(), "/var/lib/pw5150/programfiles");
  EXPECT_EQ(UserAppDataFolder(), "/home/u/.cfg/pw5150");
  // Only the parent of the system folder is fixed; its last part may vary.
  EXPECT_EQ(SystemFolder().parent_path(), "/usr");
  // Installed, the maker's folder is the stack's own module folder, whatever the prefix.
  EXPECT_EQ(CommonFilesFolder(), dylib::StackModuleFolder() / "");
  // Restores the root so that later tests see the same environment.
  setenv("PW5150_ROOT", saved.c_str(), 1);
}

}  // namespace
}  // namespace pw::support
