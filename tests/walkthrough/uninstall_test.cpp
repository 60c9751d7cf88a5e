// The README's uninstall, run from its own text against installs staged in folders of their own: nothing of the package stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "readme_walkthrough.h"
#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The uninstall's commands that take the installed files, the state and the
// folders away, as the README has them; the scanners' removal, the group and
// the reloads are the system's, which a staged install has none of.
std::vector<std::string> UninstallCommands() {
  std::vector<std::string> commands;
  for (const std::string& command : SectionCommands(fs::path(PW5150_SOURCE_TREE) / "README.md", "Installing the stack")) {
    if (Contains(command, "install_manifest.txt") || Contains(command, "install_folders.txt") ||
        Contains(command, "rm -rf /var/lib/pw5150")) {
      commands.push_back(command);
    }
  }
  return commands;
}

// Installs staged with a system prefix write every kind of file the package
// has (its prefix, /etc or /usr/lib's system folders, the state folders) into
// a folder that was empty: the README's uninstall, run as typed with the
// system's paths moved into that folder, leaves it empty, the boot step's
// enable link and the folders the install made included. The install runs as the
// component of every file, whose lists no other test's install writes.
TEST(Uninstall, TheReadmesUninstallLeavesNothingOfAStagedInstall) {
  const std::vector<std::string> commands = UninstallCommands();
  ASSERT_EQ(commands.size(), 3u) << "the README's uninstall block changed";
  const fs::path root = std::getenv("PW5150_ROOT");
  const fs::path build = PW5150_BUILD_TREE;
  for (const char* prefix : {"/usr/local", "/usr"}) {
    SCOPED_TRACE(prefix);
    std::string name = std::string("stage") + prefix;
    std::replace(name.begin(), name.end(), '/', '-');
    const fs::path stage = root / name;
    const ShellRun install = RunShell("DESTDIR=" + Quoted(stage.string()) + " " + Quoted(PW5150_CMAKE) + " --install " +
                                          Quoted(build.string()) + " --prefix " + prefix + " --component Unspecified",
                                      root, 300);
    ASSERT_EQ(install.exit_code, 0) << install.output;
    const std::string manifest = Read(build / "install_manifest_Unspecified.txt");
    EXPECT_THAT(manifest, HasSubstr("/multi-user.target.wants/pw5150-objects.service"));
    EXPECT_TRUE(fs::is_symlink(stage / (std::string(prefix) == "/usr" ? "usr/lib" : "etc") /
                               "systemd/system/multi-user.target.wants/pw5150-objects.service"));
    // The run path the install gives the service program and says it gives: the module folder's, no padding.
    EXPECT_THAT(install.output,
                HasSubstr("PW5150HS\" to \"$ORIGIN:" + std::string(prefix) + "/" PW5150_INSTALL_LIBDIR "/pw5150\"\n"));
    EXPECT_THAT(install.output, Not(HasSubstr(":/" "/")));

    std::string script = "set -e\n";
    for (std::string command : commands) {
      if (command.rfind("sudo ", 0) == 0) command.erase(0, 5);
      // The lists name the paths as the installed system has them: here they lie in the stage.
      for (const char* list : {"install_manifest", "install_folders"}) {
        Replace(command, "< build/default/" + std::string(list) + ".txt",
                "< <(sed 's|^|" + stage.string() + "|' " + Quoted((build / (list + std::string("_Unspecified.txt"))).string()) +
                    ")");
      }
      for (const char* system : {"/var/", "/run/"}) Replace(command, std::string(" ") + system, " " + stage.string() + system);
      script += command + "\n";
    }
    const ShellRun uninstall = RunShell(script, root, 120);
    EXPECT_EQ(uninstall.exit_code, 0) << script << uninstall.output;
    std::vector<std::string> left;
    std::error_code gone;
    for (auto it = fs::recursive_directory_iterator(stage, gone); !gone && it != fs::recursive_directory_iterator();
         it.increment(gone)) {
      left.push_back(it->path().string());
    }
    EXPECT_THAT(left, IsEmpty()) << script;
  }
}

}  // namespace
}  // namespace pw::walkthrough
