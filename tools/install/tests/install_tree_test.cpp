// cmake --install into a temporary DESTDIR: the files a distribution expects, their rights, and the installed programs running from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "install_layout.h"
#include "program_run.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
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
  // Staged once for the suite. A failure there fails every test in SetUp: a
  // fatal failure in SetUpTestSuite itself would only mark them skipped.
  static void SetUpTestSuite() {
    stage_ = Root() / "stage";
    staging_ = RunProgram("env", "DESTDIR='" + stage_.string() + "' '" PW5150_CMAKE "' --install '" PW5150_INSTALL_BUILD_DIR
                                 "' --prefix /usr --strip");
  }

  void SetUp() override { ASSERT_EQ(staging_.exit_code, 0) << "staging the install failed:\n" << staging_.output; }

  static fs::path Prefix() { return stage_ / "usr"; }
  static inline fs::path stage_;
  static inline ProgramRun staging_;
};

TEST_F(InstallTree, HoldsEverythingAUserRunsAndTheSystemFilesWithTheirRights) {
  for (const char* program : {"pw5150-scan", "pw5150-devinstall", "pw5150-reg", "pw5150-simd", "pw5150-properties",
                              "pw5150-buttonscan", "pw5150-isis-scan"}) {
    EXPECT_EQ(ModeOf(Prefix() / "bin" / program), 0755u) << program;
  }
  const fs::path modules = Prefix() / PW5150_INSTALL_LIBDIR / "pw5150";
  EXPECT_EQ(ModeOf(modules / "PW5150HS"), 0755u);
  for (const char* library : {"libPW5150.so", "libPW5150LD.so", "libpw5150platform.so", "libPW5150IP.so",
                              "libpw5150vbuffer.so", "libCORVANE.so", "libQPPW5150.so", "libPW5150DS.so",
                              "libPW5150ZR.so", "libKELUtils.so"}) {
    EXPECT_TRUE(fs::is_regular_file(modules / library)) << library;
  }
  EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/doc/pw5150/README.md"));
  // The modules are found in their own folder: nothing outside the prefix points at it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(stage_ / "usr/lib/Lumora")));

  // A distribution's files, where udev, systemd, tmpfiles.d and D-Bus read them.
  const std::string rule = Read(stage_ / "usr/lib/udev/rules.d/60-pw5150.rules");
  EXPECT_THAT(rule, HasSubstr("ATTR{idVendor}==\"f0e5\", ATTR{idProduct}==\"5150\""));
  EXPECT_THAT(rule, HasSubstr("GROUP=\"scanner\", TAG+=\"uaccess\""));
  const std::string tmpfiles = Read(stage_ / "usr/lib/tmpfiles.d/pw5150.conf");
  EXPECT_THAT(tmpfiles, HasSubstr("d /run/pw5150 1777 root root -"));
  EXPECT_THAT(tmpfiles, HasSubstr("d /var/lib/pw5150/registry 0755 root root -"));
  // The shared objects' folder is root's alone; root's boot step makes the objects in it.
  EXPECT_THAT(tmpfiles, HasSubstr("d /run/pw5150/global 0755 root root -"));
  EXPECT_THAT(Read(stage_ / "usr/lib/systemd/system/pw5150-objects.service"),
              HasSubstr("ExecStart=/usr/bin/pw5150-devinstall objects"));
  // Enabled by a link of the package's, and the copies start after it, so
  // that they find the objects it makes.
  const fs::path wants = stage_ / "usr/lib/systemd/system/multi-user.target.wants/pw5150-objects.service";
  EXPECT_TRUE(fs::is_symlink(wants));
  EXPECT_EQ(fs::read_symlink(wants), "../pw5150-objects.service");
  const std::string copies = Read(stage_ / "usr/lib/systemd/system/pw5150hs@.service");
  EXPECT_THAT(copies, HasSubstr("ReadWritePaths=/var/lib/pw5150"));
  EXPECT_THAT(copies, HasSubstr("\nAfter=dbus.service pw5150-objects.service\n"));
  EXPECT_THAT(Read(stage_ / "usr/share/dbus-1/system.d/com.lumora.KELHAL.C66AF9EA92B394E42BC90D414C75F743C.conf"),
              HasSubstr("<allow own=\"com.lumora.KELHAL.C66AF9EA92B394E42BC90D414C75F743C\"/>"));

  // Only root changes the machine's registry and program folder; every account keeps its data and logs.
  EXPECT_EQ(ModeOf(stage_ / "var/lib/pw5150/registry"), 0755u);
  EXPECT_EQ(ModeOf(stage_ / "var/lib/pw5150/programfiles"), 0755u);
  EXPECT_EQ(ModeOf(stage_ / "var/lib/pw5150/data"), 01777u);
  // The simulator's data folder is root's from the start: no account makes it first.
  EXPECT_EQ(ModeOf(stage_ / "var/lib/pw5150/data/simscanner"), 01777u);
  EXPECT_EQ(ModeOf(stage_ / "var/log/pw5150"), 01777u);
  EXPECT_EQ(ModeOf(stage_ / "var/log/pw5150/engine"), 01777u);
  // Every state folder the tmpfiles.d entry names under /var, with the entry's mode: one list serves both.
  std::istringstream entries(tmpfiles);
  int folders = 0;
  for (std::string type, path, mode, rest; entries >> type;) {
    if (type != "d") {
      std::getline(entries, rest);
      continue;
    }
    entries >> path >> mode;
    std::getline(entries, rest);
    if (!path.starts_with("/var/")) continue;
    ++folders;
    EXPECT_EQ(ModeOf(stage_ / path.substr(1)), std::stoul(mode, nullptr, 8)) << path;
  }
  EXPECT_EQ(folders, 7);
}

// The text, ended by NULs, around `at` in a binary file.
std::string_view StringAround(std::string_view data, std::size_t at) {
  const std::size_t begin = data.rfind('\0', at);
  const std::size_t from = begin == std::string_view::npos ? 0 : begin + 1;
  return data.substr(from, data.find('\0', at) - from);
}

#if defined(__SANITIZE_ADDRESS__)
bool NamesASource(std::string_view text) {
  for (const std::string_view ending : {".cpp", ".cc", ".cxx", ".c", ".h", ".hpp"}) {
    if (text.size() > ending.size() && text.substr(text.size() - ending.size()) == ending) return true;
  }
  return false;
}
#endif

// The service program's copies, away from the module folder, find it by the
// run path the install wrote: that folder's, whole, with no room left padded.
TEST_F(InstallTree, TheServiceProgramsRunPathNamesTheModuleFolder) {
  const std::string program = Read(Prefix() / PW5150_INSTALL_LIBDIR / "pw5150/PW5150HS");
  const std::string run_path = std::string("$ORIGIN:/usr/") + PW5150_INSTALL_LIBDIR + "/pw5150";
  const std::size_t at = program.find(run_path + '\0');
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(StringAround(program, at), run_path);
  EXPECT_THAT(staging_.output, HasSubstr("PW5150HS\" to \"" + run_path + "\"\n"));
  EXPECT_EQ(staging_.output.find(":/" "/"), std::string::npos) << staging_.output;
}

TEST_F(InstallTree, NoInstalledFileNamesTheBuildTree) {
  const std::string_view build_tree = PW5150_INSTALL_BUILD_DIR;
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage_)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    ++files;
    const std::string data = Read(entry.path());
    for (std::size_t at = data.find(build_tree); at != std::string::npos; at = data.find(build_tree, at + 1)) {
      const std::string_view text = StringAround(data, at);
#if defined(__SANITIZE_ADDRESS__)
      // The sanitizers' checks carry the name of each source and header they
      // guard, as the compiler reached it: the generated ones in the build tree,
      // and headers included from there. Nothing opens those names.
      if (text.substr(0, build_tree.size()) == build_tree && NamesASource(text)) continue;
#endif
      ADD_FAILURE() << entry.path() << " names the build tree: " << text;
    }
  }
  EXPECT_GT(files, 20);
}

// A prefix of one's own, without DESTDIR: nothing is written outside it.
TEST(InstallPrefix, AnOwnPrefixKeepsEverythingBelowIt) {
  const fs::path prefix = Root() / "own-prefix";
  const ProgramRun run = RunProgram(PW5150_CMAKE, "--install '" PW5150_INSTALL_BUILD_DIR "' --prefix '" + prefix.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::istringstream lines(run.output);
  int written = 0;
  for (std::string line; std::getline(lines, line);) {
    for (const char* said : {"-- Installing: ", "-- Up-to-date: ", "-- Folder: ", "-- Link: "}) {
      if (line.rfind(said, 0) != 0) continue;
      ++written;
      EXPECT_THAT(line.substr(std::string(said).size()), StartsWith(prefix.string() + "/")) << line;
    }
  }
  EXPECT_GT(written, 20);
  EXPECT_TRUE(fs::is_regular_file(prefix / "lib/udev/rules.d/60-pw5150.rules"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "lib/systemd/system/pw5150hs@.service"));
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
  const fs::path drivers = Prefix() / PW5150_INSTALL_LIBDIR / "pw5150";
  EXPECT_THAT(scan.output, HasSubstr("Engine driver " + (drivers / "libPW5150.so").string()));
  EXPECT_THAT(scan.output, HasSubstr("Low-level driver " + (drivers / "libPW5150LD.so").string()));
  EXPECT_TRUE(fs::is_regular_file(out / "page-001-rear.png"));
}

// Installed programs find every module of the stack in the module folder of
// their own prefix, with no variable set: the service program's copies, which
// live in the program folder, and the property sheet, which loads the panel by
// its file name.
TEST(InstallPrefix, ServiceCopiesAndThePanelFindTheModulesOfTheirPrefix) {
  const fs::path prefix = Root() / "moved-prefix";
  const ProgramRun run = RunProgram(PW5150_CMAKE, "--install '" PW5150_INSTALL_BUILD_DIR "' --prefix '" + prefix.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ::unsetenv("PW5150_LIBRARY_PATH");

  const fs::path copy = Root() / "programfiles" / "PW5150HS_0000_0";
  fs::create_directories(copy.parent_path());
  fs::copy_file(prefix / PW5150_INSTALL_LIBDIR / "pw5150" / "PW5150HS", copy);
  const ProgramRun help = RunProgram(copy.string(), "--help");
  EXPECT_EQ(help.exit_code, 0) << help.output;
  EXPECT_THAT(help.output, HasSubstr("usage: PW5150HS"));

  const ProgramRun installed = RunProgram((prefix / "bin/pw5150-devinstall").string(), "install --simulator");
  ASSERT_EQ(installed.exit_code, 0) << installed.output;
  const fs::path suppressions = Root() / "lsan.supp";
  std::ofstream(suppressions) << "leak:libfontconfig.so\nleak:libqoffscreen.so\n";
  const fs::path shot = Root() / "sheet.png";
  const ProgramRun sheet = RunProgram(
      "env", "QT_QPA_PLATFORM=offscreen XDG_DATA_HOME='" + (Root() / "xdg").string() + "' LSAN_OPTIONS=suppressions='" +
                 suppressions.string() + "' '" + (prefix / "bin/pw5150-properties").string() +
                 "' --instance 0 --screenshot '" + shot.string() + "'");
  EXPECT_EQ(sheet.exit_code, 0) << sheet.output;
  EXPECT_TRUE(fs::is_regular_file(shot)) << sheet.output;
}

// A system prefix writes below itself and in the folders the README lists for
// the system (/etc, /var/lib/pw5150, /var/log/pw5150), nothing else, and
// nothing its uninstall would not remove.
TEST(InstallPrefix, ALocalInstallWritesOnlyBelowItsPrefixAndTheListedSystemFolders) {
  const fs::path stage = Root() / "local-stage";
  const ProgramRun run = RunProgram(
      "env", "DESTDIR='" + stage.string() + "' '" PW5150_CMAKE "' --install '" PW5150_INSTALL_BUILD_DIR "' --prefix /usr/local");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  for (auto it = fs::recursive_directory_iterator(stage); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = "/" + it->path().lexically_relative(stage).string();
    bool listed = false;
    for (const char* allowed : {"/usr/local", "/etc", "/var/lib/pw5150", "/var/log/pw5150"}) {
      const std::string folder = allowed;
      listed = listed || path == folder || path.starts_with(folder + "/") || folder.starts_with(path + "/");
    }
    EXPECT_TRUE(listed) << path;
  }
  EXPECT_TRUE(fs::is_regular_file(stage / "etc/systemd/system/pw5150hs@.service"));
  EXPECT_TRUE(fs::is_directory(stage / "var/lib/pw5150/registry"));

  // What it writes is what the layout it wrote down for its uninstall names:
  // every file and folder (but the state's, which goes whole) one the
  // uninstall may remove, and every file the system reads there.
  std::string error;
  const std::optional<pw::install::Layout> layout = pw::install::BuiltLayout(error);
  ASSERT_TRUE(layout) << error;
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage)) {
    const std::string path = "/" + entry.path().lexically_relative(stage).string();
    if (!fs::is_directory(entry.symlink_status())) {
      ++files;
      EXPECT_NE(pw::install::FileArea(*layout, "/usr/local", path), "") << path;
    } else if (std::none_of(layout->state.begin(), layout->state.end(),
                            [&](const std::string& state) { return path == state || pw::install::Below(path, state); })) {
      EXPECT_NE(pw::install::FolderArea(*layout, "/usr/local", path), "") << path;
    }
  }
  EXPECT_GT(files, 20);
  for (const std::vector<std::string>* list : {&layout->lib_files, &layout->share_files}) {
    for (const std::string& file : *list) EXPECT_TRUE(fs::exists(fs::symlink_status(stage / "etc" / file))) << file;
  }
}

}  // namespace
