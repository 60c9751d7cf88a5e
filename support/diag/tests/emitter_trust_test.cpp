// Emitters load only from where only the administrator can write.
#include <gtest/gtest.h>

#include "diag_fixture.h"
#include "emitter_trust.h"

namespace pw::support {
namespace {

using namespace testing;

TEST(DiagEmitterTrustTest, OnlyRootOwnedFilesInRootOnlyFoldersPass) {
  PW_REQUIRE_ROOT();
  const fs::path good = InstallLibrary(EmitterLibrary(), "trusted");
  const fs::path open_folder = InstallLibrary(EmitterLibrary(), "open-folder", 0777);
  const fs::path group_folder = InstallLibrary(EmitterLibrary(), "group-folder", 0775);
  const fs::path open_file = InstallLibrary(EmitterLibrary(), "open-file", 0755, 0666);
  const fs::path foreign_file = InstallLibrary(EmitterLibrary(), "foreign-file");
  ASSERT_EQ(::chown(foreign_file.c_str(), 65534, 65534), 0);
  const fs::path foreign_folder = InstallLibrary(EmitterLibrary(), "foreign-folder");
  ASSERT_EQ(::chown(foreign_folder.parent_path().c_str(), 65534, 65534), 0);
  // A link in a trusted folder to a library in an open one is judged by its target.
  const fs::path link = good.parent_path() / "link.so";
  fs::create_symlink(open_folder, link);

  struct Case {
    std::string path;
    bool trusted;
  };
  const Case cases[] = {
      {good.string(), true},
      {open_folder.string(), false},
      {group_folder.string(), false},
      {open_file.string(), false},
      {foreign_file.string(), false},
      {foreign_folder.string(), false},
      {link.string(), false},
      {"relative/emit.so", false},
      {(good.parent_path() / "missing.so").string(), false},
      {good.parent_path().string(), false},  // a folder is no library
  };
  for (const Case& c : cases) {
    std::string why;
    const auto result = detail::TrustedEmitterPath(c.path, why);
    EXPECT_EQ(result.has_value(), c.trusted) << c.path << ": " << why;
    if (!c.trusted) {
      EXPECT_FALSE(why.empty()) << c.path;
    }
  }
}

}  // namespace
}  // namespace pw::support
