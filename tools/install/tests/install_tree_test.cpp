// cmake --install into a temporary DESTDIR: the files a distribution expects, their rights, and the installed programs running from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_run.h"

namespace {

using ::testing::HasSubstr;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::RunProgram;

namespace fs = std::filesystem;

fs::path Root() { return std::getenv("PW5150_ROOT"); }

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class InstallTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new fs::path(Root() / "stage");
    const ProgramRun run = RunProgram(
        "env", "DESTDIR='" + stage_->string() + "' '" PW5150_CMAKE "' --install '" PW5150_INSTALL_BUILD_DIR "' --prefix /opt/pw5150");
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  static void TearDownTestSuite() { delete stage_; }

  static fs::path Prefix() { return *stage_ / "opt/pw5150"; }
  static fs::path* stage_;
};

fs::path* InstallTree::stage_ = nullptr;

TEST_F(InstallTree, HoldsTheProgramsTheEngineAndTheSystemFilesWithTheirRights) {
  for (const char* program : {"pw5150-scan", "pw5150-devinstall", "pw5150-reg", "pw5150-simd"}) {
    EXPECT_EQ(ModeOf(Prefix() / "bin" / program), 0755u) << program;
  }
  EXPECT_TRUE(fs::is_regular_file(Prefix() / PW5150_INSTALL_LIBDIR / "pw5150/libPW5150.so"));
  EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/doc/pw5150/README.md"));

  const std::string rule = Read(*stage_ / "etc/udev/rules.d/60-pw5150.rules");
  EXPECT_THAT(rule, HasSubstr("ATTR{idVendor}==\"f0e5\", ATTR{idProduct}==\"5150\""));
  EXPECT_THAT(rule, HasSubstr("GROUP=\"scanner\", TAG+=\"uaccess\""));
  const std::string tmpfiles = Read(*stage_ / "etc/tmpfiles.d/pw5150.conf");
  EXPECT_THAT(tmpfiles, HasSubstr("d /run/pw5150 1777 root root -"));
  EXPECT_THAT(tmpfiles, HasSubstr("d /var/lib/pw5150/registry 0755 root root -"));

  // Only root changes the machine's registry; every account keeps its data and logs.
  EXPECT_EQ(ModeOf(*stage_ / "var/lib/pw5150/registry"), 0755u);
  EXPECT_EQ(ModeOf(*stage_ / "var/lib/pw5150/data"), 01777u);
  EXPECT_EQ(ModeOf(*stage_ / "var/log/pw5150"), 01777u);
  EXPECT_EQ(ModeOf(*stage_ / "var/log/pw5150/engine"), 01777u);
}

TEST_F(InstallTree, InstalledProgramsRunFromTheTreeAndFindTheirEngineThere) {
  for (const char* program : {"pw5150-scan", "pw5150-devinstall", "pw5150-reg", "pw5150-simd"}) {
    const ProgramRun help = RunProgram((Prefix() / "bin" / program).string(), "--help");
    EXPECT_EQ(help.exit_code, 0) << program << "\n" << help.output;
    EXPECT_THAT(help.output, HasSubstr(std::string("usage: ") + program)) << program;
  }
  const fs::path out = Root() / "pages";
  const ProgramRun scan = RunProgram((Prefix() / "bin/pw5150-scan").string(), "--sheets 1 --output '" + out.string() + "'");
  ASSERT_EQ(scan.exit_code, 0) << scan.output;
  EXPECT_THAT(scan.output, HasSubstr("Engine driver " + (Prefix() / PW5150_INSTALL_LIBDIR / "pw5150/libPW5150.so").string()));
  EXPECT_TRUE(fs::is_regular_file(out / "page-001-rear.png"));
}

}  // namespace
