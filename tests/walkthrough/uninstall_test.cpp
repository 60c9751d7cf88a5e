// ./pw5150.sh install and uninstall on a staged system: the uninstall removes what the install made, and nothing a staged or test install or the system had.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

const std::string kGroups = "root:x:0:\nnogroup:x:65534:\n";
constexpr const char* kGroupFiles[] = {"etc/group", "etc/group-", "etc/gshadow", "etc/gshadow-"};

// A system before the install: the folders the install writes into that a
// system has of its own (empty, so that an rmdir of one would take it), and
// its group files with their backups, as groupadd and groupdel keep them:
// the shadow files readable by their group alone (shadow's, where the test
// may give them to it).
fs::path StagedSystem(const fs::path& stage, bool scanner_group) {
  for (const char* folder : {"usr/lib/tmpfiles.d", "usr/share", "usr/local", "etc/tmpfiles.d", "var/lib", "run"}) {
    fs::create_directories(stage / folder);
  }
  const std::string groups = kGroups + (scanner_group ? "scanner:x:998:\n" : "");
  const std::string shadows = std::string("root:*::\nnogroup:*::\n") + (scanner_group ? "scanner:!::\n" : "");
  for (const char* file : {"etc/group", "etc/group-"}) Write(stage / file, groups);
  for (const char* file : {"etc/gshadow", "etc/gshadow-"}) {
    Write(stage / file, shadows);
    fs::permissions(stage / file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (::geteuid() == 0 && ::chown((stage / file).c_str(), 0, 42) != 0) ADD_FAILURE() << "chown " << file;
  }
  return stage;
}

// The group files' text, mode and owner.
std::string GroupFiles(const fs::path& stage) {
  std::string files;
  for (const char* file : kGroupFiles) {
    struct stat info {};
    ::stat((stage / file).c_str(), &info);
    files += std::string(file) + " " + std::to_string(info.st_mode & 07777) + " " + std::to_string(info.st_uid) + ":" +
             std::to_string(info.st_gid) + "\n" + Read(stage / file);
  }
  return files;
}

// Every path below `stage`, relative to it.
std::set<std::string> Listing(const fs::path& stage) {
  std::set<std::string> paths;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage)) {
    paths.insert(entry.path().lexically_relative(stage).string());
  }
  return paths;
}

// The wrapper run from the source tree on the staged system, building (when
// anything is out of date) and installing this test's build tree.
ShellRun Wrapper(const fs::path& stage, const std::string& arguments) {
  return RunShell("export PW5150_INSTALL_ROOT=" + Quoted(stage.string()) +
                      " PW5150_SCAN_PRESET=" + Quoted(fs::path(PW5150_BUILD_TREE).filename().string()) +
                      "\n./pw5150.sh " + arguments,
                  PW5150_SOURCE_TREE, 240);
}

// The installs the tests and a packager run from the same build tree.
void OtherInstalls(const fs::path& root) {
  const std::string build = Quoted(PW5150_BUILD_TREE);
  const ShellRun staged = RunShell("DESTDIR=" + Quoted((root / "package").string()) + " " + Quoted(PW5150_CMAKE) +
                                       " --install " + build + " --strip --prefix /usr",
                                   root, 240);
  ASSERT_EQ(staged.exit_code, 0) << staged.output;
  const ShellRun own = RunShell(Quoted(PW5150_CMAKE) + " --install " + build + " --prefix " +
                                    Quoted((root / "own-prefix").string()),
                                root, 240);
  ASSERT_EQ(own.exit_code, 0) << own.output;
}

// Starts a copy of `sleep` as `program`, left running in the background; its process id.
pid_t StartCopy(const fs::path& program, const fs::path& root) {
  fs::create_directories(program.parent_path());
  fs::copy_file("/bin/sleep", program);
  const ShellRun started = RunShell(Quoted(program.string()) + " 300 >/dev/null 2>&1 & echo $!", root, 30);
  return started.exit_code == 0 ? static_cast<pid_t>(std::stol(started.output)) : -1;
}

// Starts the simulated scanner `program` with a root of its own, left running
// in the background once it answers; its process id.
pid_t StartSimulator(const fs::path& program, const fs::path& root) {
  fs::create_directories(root);
  const std::string simd = "PW5150_ROOT=" + Quoted(root.string()) + " " + Quoted(program.string()) + " --serial SIM0009";
  const ShellRun started = RunShell(simd + " >/dev/null 2>&1 &\necho $!\n"
                                    // Each --send waits two seconds for a daemon still starting.
                                    "for i in $(seq 30); do " + simd + " --send status >/dev/null 2>&1 && exit 0; done\n"
                                    "echo 'the simulator did not answer within 60 seconds'; exit 1",
                                    root, 90);
  EXPECT_EQ(started.exit_code, 0) << program << ": " << started.output;
  return started.exit_code == 0 ? static_cast<pid_t>(std::stol(started.output)) : -1;
}

// Whether `pid` runs: gone, or ended and waiting for its parent to collect it, it does not.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t state = text.rfind(") ");
  return state != std::string::npos && text.compare(state + 2, 1, "Z") != 0;
}

struct Case {
  const char* prefix;
  bool group_before;  // the system has a group 'scanner' of its own
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.prefix << (c.group_before ? " with a group 'scanner'" : ""); }

class InstallUninstall : public ::testing::TestWithParam<Case> {};

// Between a packager's and the test suite's installs of the same build, the
// install and its uninstall leave the system as it was: its own folders, a
// group it had, and nothing of the package, its scanners or its group.
TEST_P(InstallUninstall, TheUninstallTakesAwayExactlyWhatTheInstallMade) {
  const Case c = GetParam();
  const fs::path root = std::getenv("PW5150_ROOT");
  const fs::path stage = StagedSystem(root / "system", c.group_before);
  const std::set<std::string> before = Listing(stage);
  const std::string groups_before = GroupFiles(stage);
  ASSERT_NO_FATAL_FAILURE(OtherInstalls(root));

  const ShellRun install = Wrapper(stage, std::string("install --prefix ") + c.prefix);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  const fs::path record = stage / "pw5150-install-record.txt";
  const std::string recorded = Read(record);
  EXPECT_THAT(recorded, HasSubstr("/bin/pw5150-scan\n"));
  for (const char* system_folder : {"/usr", "/usr/local", "/var", "/var/lib", "/usr/lib/tmpfiles.d", "/etc/tmpfiles.d"}) {
    EXPECT_THAT(recorded, Not(HasSubstr(std::string("folder\t") + system_folder + "\n"))) << system_folder;
  }
  EXPECT_THAT(Read(stage / "etc/group"), HasSubstr("\nscanner:"));
  // A scanner registered with the installed tool, as root registers one.
  const ShellRun registered =
      RunShell("PW5150_ROOT=" + Quoted((stage / "var/lib/pw5150").string()) + " " +
                   Quoted((stage / (std::string(c.prefix).substr(1) + "/bin/pw5150-devinstall")).string()) +
                   " install --simulator",
               root, 60);
  ASSERT_EQ(registered.exit_code, 0) << registered.output;
  // Installs after the real one change nothing of its record.
  ASSERT_NO_FATAL_FAILURE(OtherInstalls(root));
  EXPECT_EQ(Read(record), recorded);
  // A service copy started by hand from the program folder, and one of
  // another root's under the same name, stood in for by a program that runs
  // until it is ended (of an instance no scanner has, which the scanners'
  // removal leaves alone).
  const pid_t inside = StartCopy(stage / "var/lib/pw5150/programfiles/PW5150HS_0007_0", root);
  const pid_t outside = StartCopy(root / "programfiles/PW5150HS_0007_0", root);
  // The installed simulator, started by a user, and the build tree's.
  const pid_t simulator =
      StartSimulator(stage / (std::string(c.prefix).substr(1) + "/bin/pw5150-simd"), root / "simulator");
  const pid_t built_simulator =
      StartSimulator(fs::path(PW5150_BUILD_TREE) / "outside/simscanner/pw5150-simd", root / "built-simulator");
  const std::vector<pid_t> started = {inside, outside, simulator, built_simulator};

  const ShellRun uninstall = Wrapper(stage, "uninstall");
  std::vector<bool> runs;
  for (const pid_t pid : started) runs.push_back(pid > 0 && Running(pid));
  for (const pid_t pid : started) {
    if (pid > 0 && Running(pid)) ::kill(pid, SIGKILL);
  }
  for (const pid_t pid : started) ASSERT_GT(pid, 0);
  ASSERT_EQ(uninstall.exit_code, 0) << uninstall.output;
  EXPECT_THAT(uninstall.output,
              HasSubstr("Ending the HAL service copies still running: PW5150HS_0007_0 (process " +
                        std::to_string(inside) + ")\n"));
  EXPECT_THAT(uninstall.output, HasSubstr("Ending the simulated scanners still running: pw5150-simd (process " +
                                          std::to_string(simulator) + ")\n"));
  EXPECT_FALSE(runs[0]);
  EXPECT_TRUE(runs[1]) << "a copy of another root's was ended";
  EXPECT_FALSE(runs[2]) << "the installed simulator runs on";
  EXPECT_TRUE(runs[3]) << "the build tree's simulator was ended";
  EXPECT_THAT(uninstall.output, HasSubstr("removed 0000\n"));
  EXPECT_EQ(Listing(stage), before) << uninstall.output;
  // The group files and their backups as they were, modes and owners too.
  EXPECT_EQ(GroupFiles(stage), groups_before);

  const ShellRun again = Wrapper(stage, "uninstall");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_THAT(again.output, HasSubstr("Nothing is installed"));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstallUninstall,
                         ::testing::Values(Case{"/usr/local", false}, Case{"/usr", true}),
                         [](const auto& info) { return info.index == 0 ? "LocalMakingTheGroup" : "UsrWithTheSystemsGroup"; });

// An install whose files changed or went, whose record names a file outside
// the system or comes from elsewhere, is named and left whole, its group with
// it, and nothing outside it goes; installed again, the record matches and the
// uninstall removes all of it, the folders the first install made included.
TEST(Uninstall, ARecordThatDoesNotMatchRemovesNothing) {
  const fs::path root = std::getenv("PW5150_ROOT");
  const fs::path stage = StagedSystem(root / "system", false);
  const std::set<std::string> before = Listing(stage);
  const std::string groups_before = GroupFiles(stage);
  const ShellRun install = Wrapper(stage, "install");
  ASSERT_EQ(install.exit_code, 0) << install.output;

  const fs::path record = stage / "pw5150-install-record.txt";
  const std::string recorded = Read(record);
  // A file outside the staged system, which a record line reaches with '..'
  // and its checksum.
  Write(root / "victim.txt", "someone's own file\n");
  struct Refusal {
    const char* arguments;
    const char* change;  // shell text that changes the system or the record first
    std::vector<std::string> says;
  };
  // The number of the n-th line a change adds to the record.
  const auto added = [&](long n) { return std::to_string(std::count(recorded.begin(), recorded.end(), '\n') + n); };
  const Refusal refusals[] = {
      // A path checked up to a NUL byte, and one checked with the tab at its
      // end, each beside the file a shell would read it as: someone's own, and
      // the installed program. Each line is named, and nothing goes.
      {"uninstall",
       "cd system/usr/local/bin\n"
       "echo \"someone's own file\" >pw5150-scanmine\n"
       "cp pw5150-reg \"$(printf 'pw5150-reg\\t')\"\n"
       "printf 'file\\t%s\\t/usr/local/bin/pw5150-scan\\0mine\\n' \"$(sha256sum <pw5150-scan | cut -d' ' -f1)\" "
       ">>../../../pw5150-install-record.txt\n"
       "printf 'file\\t%s\\t/usr/local/bin/pw5150-reg\\t\\n' \"$(sha256sum <pw5150-reg | cut -d' ' -f1)\" "
       ">>../../../pw5150-install-record.txt",
       {"the record's line " + added(1) + " holds a NUL byte",
        "the record's line " + added(2) + " holds a tab at the end"}},
      {"uninstall",
       "printf 'file\\t%s\\t/usr/local/../../../victim.txt\\n' \"$(sha256sum <victim.txt | cut -d' ' -f1)\" "
       ">>system/pw5150-install-record.txt",
       {"/usr/local/../../../victim.txt: not a plain path"}},
      {"uninstall --prefix /usr", "", {"the record is of the install under /usr/local, not under /usr"}},
      {"uninstall",
       "echo \"a note of the administrator's\" >>system/usr/local/share/doc/pw5150/README.md\n"
       "rm system/usr/local/bin/pw5150-reg",
       {"/usr/local/share/doc/pw5150/README.md: changed since the install", "/usr/local/bin/pw5150-reg: missing"}},
  };
  for (const Refusal& refusal : refusals) {
    Write(record, recorded);
    const ShellRun changed = RunShell(refusal.change, root, 30);
    ASSERT_EQ(changed.exit_code, 0) << changed.output;
    const std::set<std::string> installed = Listing(root);
    const ShellRun refused = Wrapper(stage, refusal.arguments);
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    for (const std::string& says : refusal.says) EXPECT_THAT(refused.output, HasSubstr(says)) << refusal.arguments;
    EXPECT_THAT(refused.output, HasSubstr("so nothing was removed"));
    EXPECT_EQ(Listing(root), installed) << refused.output;
  }
  for (const char* own : {"usr/local/bin/pw5150-scanmine", "usr/local/bin/pw5150-reg\t"}) {
    EXPECT_TRUE(fs::remove(stage / own)) << own;
  }
  const std::set<std::string> installed = Listing(stage);
  EXPECT_THAT(Read(stage / "etc/group"), HasSubstr("\nscanner:"));
  // Another prefix over the recorded install is refused before it writes.
  const ShellRun elsewhere = Wrapper(stage, "install --prefix /usr");
  EXPECT_EQ(elsewhere.exit_code, 1) << elsewhere.output;
  EXPECT_THAT(elsewhere.output, HasSubstr("under /usr/local; uninstall that first"));
  EXPECT_EQ(Listing(stage), installed);

  const ShellRun again = Wrapper(stage, "install");
  ASSERT_EQ(again.exit_code, 0) << again.output;
  const ShellRun uninstall = Wrapper(stage, "uninstall");
  ASSERT_EQ(uninstall.exit_code, 0) << uninstall.output;
  EXPECT_EQ(Listing(stage), before) << uninstall.output;
  EXPECT_EQ(GroupFiles(stage), groups_before);
}

}  // namespace
}  // namespace pw::walkthrough
