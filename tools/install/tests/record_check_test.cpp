// The uninstall's check of the record on real files in a staged system: what it removes, in order, and each fault refused alone by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "install_record.h"
#include "record_check.h"
#include "sha256.h"
#include "staged_install.h"

namespace pw::install {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
using testing::Lines;
using testing::ReadText;
using testing::StagedInstall;
using testing::TestRoot;
using testing::WriteText;

// What the uninstall of the staged install removes: every file, the state,
// the folders the install made, deepest first, and the group with the rule.
std::string WholePlan() {
  std::string plan = "prefix\t/usr/local\n";
  for (const std::string& file : StagedInstall::Files()) plan += "file\t" + file + "\n";
  plan += "file\t" + StagedInstall::Wants() + "\n";
  for (const std::string& state : StagedInstall::Layout().state) plan += "state\t" + state + "\n";
  std::vector<std::string> folders = StagedInstall::Folders();
  std::sort(folders.rbegin(), folders.rend());
  for (const std::string& folder : folders) plan += "folder\t" + folder + "\n";
  return plan + "group\tscanner\n";
}

TEST(RecordCheckTest, AnInstallAsItWasMadeGoesWholeItsDeepestFoldersFirst) {
  const StagedInstall install(TestRoot() / "install");
  ASSERT_EQ(install.written.code, 0) << install.written.err;
  const testing::Outcome checked = install.Check();
  ASSERT_EQ(checked.code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, WholePlan());
  EXPECT_EQ(StagedInstall::Layout().state,
            (std::vector<std::string>{"/run/pw5150", "/var/lib/pw5150", "/var/log/pw5150"}));
  // As the wrapper reads it: each kind and each path ending with a NUL byte.
  std::string print0 = WholePlan();
  std::replace(print0.begin(), print0.end(), '\t', '\0');
  std::replace(print0.begin(), print0.end(), '\n', '\0');
  EXPECT_EQ(install.Check({"--print0"}).out, print0);
  // The prefix as a user types it, and the lines in any order (the earlier
  // install wrote them as it went, the group after the state).
  std::vector<std::string> lines = Lines(ReadText(install.record));
  std::reverse(lines.begin(), lines.end());
  std::string reordered;
  for (const std::string& line : lines) reordered += line + "\n";
  WriteText(install.record, reordered);
  const testing::Outcome again = install.Check({"--prefix", "/usr/local/"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_THAT(Lines(again.out), UnorderedElementsAreArray(Lines(WholePlan())));
}

// A file whose checksum the record names, at `path` of the staged system.
void RecordAFile(const StagedInstall& install, const std::string& path) {
  WriteText(install.At(path), "someone's own file\n");
  install.AddToRecord("file\t" + Sha256Hex("someone's own file\n") + "\t" + path);
}

// A folder outside the staged system that holds `name` as the install left
// it, put in the place of the system's `folder`.
void LinkOut(const StagedInstall& install, const std::string& folder, const std::string& name) {
  const fs::path outside = install.root.parent_path() / "outside";
  fs::create_directories(outside);
  fs::copy(install.At(folder) / name, outside / name, fs::copy_options::recursive);
  fs::remove_all(install.At(folder));
  fs::create_symlink(outside, install.At(folder));
}

struct Fault {
  const char* name;
  std::function<void(const StagedInstall&)> make;
  const char* says;  // in every line of the refusal
  std::vector<std::string> arguments = {};
};

// Each fault alone in a fixture of its own: with its check switched off the
// record would pass, so each check is shown to refuse.
TEST(RecordCheckTest, EachFaultAloneIsRefusedByName) {
  const std::string lib = StagedInstall::Lib();
  const Fault faults[] = {
      {"dot-dot", [](const auto& install) {
         // Outside the staged system, with the checksum right.
         WriteText(install.root.parent_path() / "victim.txt", "someone's own file\n");
         install.AddToRecord("file\t" + Sha256Hex("someone's own file\n") + "\t/usr/local/../../../victim.txt");
       },
       "/usr/local/../../../victim.txt: not a plain path"},
      {"dot", [](const auto& install) {
         install.AddToRecord("file\t" + Sha256Hex("the installed /usr/local/bin/pw5150-scan\n") +
                             "\t/usr/local/./bin/pw5150-scan");
       },
       "/usr/local/./bin/pw5150-scan: not a plain path"},
      {"empty-part", [](const auto& install) {
         install.AddToRecord("file\t" + Sha256Hex("the installed /usr/local/bin/pw5150-scan\n") +
                             "\t/usr/local//bin/pw5150-scan");
       },
       "/usr/local//bin/pw5150-scan: not a plain path"},
      {"link-out-of-the-prefix", [](const auto& install) { LinkOut(install, "/usr/local/share/doc/pw5150", "README.md"); },
       "/usr/local/share/doc/pw5150/README.md: reached through a link that leads out of /usr/local"},
      {"link-out-of-etc", [](const auto& install) { LinkOut(install, "/etc/udev/rules.d", "60-pw5150.rules"); },
       "/etc/udev/rules.d/60-pw5150.rules: reached through a link that leads out of /etc"},
      {"state-through-a-link-out", [](const auto& install) { LinkOut(install, "/var/log", "pw5150"); },
       "/var/log/pw5150: reached through a link that leads out of /"},
      {"prefix-a-link-out", [](const auto& install) {
         // A prefix of one file, moved out of the system and linked in its place.
         for (const std::string& file : StagedInstall::Files()) {
           if (file.starts_with("/usr/local/") && !file.ends_with("/pw5150-devinstall")) {
             install.DropFromRecord("file\t" + Sha256Hex("the installed " + file + "\n"));
             fs::remove(install.At(file));
           }
         }
         install.DropFromRecord("folder\t/usr/local/");
         const fs::path outside = install.root.parent_path() / "outside";
         fs::rename(install.At("/usr/local"), outside);
         fs::create_symlink(outside, install.At("/usr/local"));
       },
       "/usr/local/bin/pw5150-devinstall: /usr/local is reached through a link that leads out of the system"},
      {"etc-file-not-the-installs", [](const auto& install) { RecordAFile(install, "/etc/passwd"); },
       "/etc/passwd: a file in /etc that the install does not make"},
      {"etc-file-of-another-package", [](const auto& install) { RecordAFile(install, "/etc/udev/rules.d/70-other.rules"); },
       "/etc/udev/rules.d/70-other.rules: a file in /etc that the install does not make"},
      {"prefix-file-not-the-installs", [](const auto& install) { RecordAFile(install, "/usr/local/bin/other"); },
       "/usr/local/bin/other: not a file the install makes under /usr/local"},
      {"prefix-file-below-the-modules", [lib](const auto& install) { RecordAFile(install, lib + "/deeper/libX.so"); },
       "/deeper/libX.so: not a file the install makes under /usr/local"},
      {"outside-prefix-and-etc", [](const auto& install) { RecordAFile(install, "/var/lib/other"); },
       "/var/lib/other: outside /usr/local and /etc, where the install writes nothing"},
      {"state-not-the-stacks", [](const auto& install) { install.AddToRecord("state\t/etc"); },
       "/etc: not a state folder of the stack"},
      {"folder-not-the-installs", [](const auto& install) {
         fs::create_directories(install.At("/home"));
         install.AddToRecord("folder\t/home");
       },
       "/home: not a folder the install makes"},
      {"folder-with-dot-dot", [](const auto& install) { install.AddToRecord("folder\t/usr/local/bin/../../.."); },
       "/usr/local/bin/../../..: not a folder the install makes"},
      {"changed", [](const auto& install) {
         std::ofstream(install.At("/usr/local/share/doc/pw5150/README.md"), std::ios::app) << "a note\n";
       },
       "/usr/local/share/doc/pw5150/README.md: changed since the install"},
      {"missing", [](const auto& install) { fs::remove(install.At("/usr/local/bin/pw5150-scan")); },
       "/usr/local/bin/pw5150-scan: missing"},
      {"link-retargeted", [](const auto& install) {
         fs::remove(install.At(StagedInstall::Wants()));
         fs::create_symlink("/dev/null", install.At(StagedInstall::Wants()));
       },
       "pw5150-objects.service: changed since the install (a link to '/dev/null', not to '../pw5150-objects.service')"},
      {"a-file-now-a-link", [](const auto& install) {
         fs::remove(install.At("/usr/local/bin/pw5150-scan"));
         fs::create_symlink("pw5150-devinstall", install.At("/usr/local/bin/pw5150-scan"));
       },
       "/usr/local/bin/pw5150-scan: changed since the install"},
      {"another-build", [](const auto& install) {
         install.DropFromRecord("build\t");
         install.AddToRecord("build\t/elsewhere/build/default");
       },
       "the record is of the install from /elsewhere/build/default, not from /home/user/pw5150/build/default"},
      {"another-prefix", [](const auto&) {}, "the record is of the install under /usr/local, not under /usr",
       {"--prefix", "/usr"}},
      {"prefix-not-plain", [](const auto& install) {
         install.DropFromRecord("prefix\t");
         install.AddToRecord("prefix\t/usr/local/../local");
       },
       "/usr/local/../local"},
      {"a-line-of-no-kind", [](const auto& install) { install.AddToRecord("fiel\tx\t/usr/local/bin/pw5150-scan"); },
       "not a line the install writes"},
      // Each naming a file that is there as recorded: the system reads a
      // path up to its NUL byte (the installed program, beside someone's
      // pw5150-scanmine), the others are files of those very names.
      {"a-nul-in-a-path", [](const auto& install) {
         WriteText(install.At("/usr/local/bin/pw5150-scanmine"), "someone's own file\n");
         install.AddToRecord("file\t" + Sha256Hex("the installed /usr/local/bin/pw5150-scan\n") +
                             "\t/usr/local/bin/pw5150-scan" + std::string(1, '\0') + "mine");
       },
       "holds a NUL byte, as no line the install writes does: file\\t"},
      {"a-tab-at-the-end", [](const auto& install) {
         WriteText(install.At("/usr/local/bin/pw5150-scan\t"), "the installed /usr/local/bin/pw5150-scan\n");
         install.AddToRecord("file\t" + Sha256Hex("the installed /usr/local/bin/pw5150-scan\n") +
                             "\t/usr/local/bin/pw5150-scan\t");
       },
       "holds a tab at the end"},
      {"a-tab-within-a-path", [](const auto& install) {
         WriteText(install.At("/usr/local/bin/pw5150-scan\tmine"), "someone's own file\n");
         install.AddToRecord("file\t" + Sha256Hex("someone's own file\n") + "\t/usr/local/bin/pw5150-scan\tmine");
       },
       "holds a tab within a field"},
      {"an-escape-in-a-path", [](const auto& install) {
         WriteText(install.At("/usr/local/bin/pw5150-\x1b[8mscan"), "someone's own file\n");
         install.AddToRecord("file\t" + Sha256Hex("someone's own file\n") + "\t/usr/local/bin/pw5150-\x1b[8mscan");
       },
       "holds the control character 0x1b, as no line the install writes does: file\\t"},
      {"another-group", [](const auto& install) {
         install.DropFromRecord("group\t");
         install.AddToRecord("group\tsudo");
       },
       "the group 'sudo': not the group the install makes"},
      {"scanners-without-their-tool", [](const auto& install) {
         install.DropFromRecord("file\t" + Sha256Hex("the installed /usr/local/bin/pw5150-devinstall\n"));
       },
       "/usr/local/bin/pw5150-devinstall: not in the record, so the scanners it installed cannot be removed"},
  };
  for (const Fault& fault : faults) {
    const StagedInstall install(TestRoot() / fault.name);
    ASSERT_EQ(install.written.code, 0) << install.written.err;
    fault.make(install);
    const testing::Outcome refused = install.Check(fault.arguments);
    EXPECT_EQ(refused.code, 1) << fault.name << "\n" << refused.out << refused.err;
    EXPECT_THAT(Lines(refused.out), AllOf(Not(SizeIs(0)), Each(HasSubstr(fault.says)))) << fault.name;
  }
}

// What the uninstall may remove is what the install's layout names
// (cmake/Install.cmake writes it from the lists its install follows): a file
// the install comes to make goes, the folder made for it too, once the layout
// names it, with no word of it in the uninstall's code.
TEST(RecordCheckTest, AFileTheInstallComesToMakeGoesOnceItsLayoutNamesIt) {
  const StagedInstall install(TestRoot() / "install");
  ASSERT_EQ(install.written.code, 0) << install.written.err;
  const std::string added = "/etc/modules-load.d/pw5150.conf";
  RecordAFile(install, added);
  install.AddToRecord("folder\t/etc/modules-load.d");
  std::ifstream in(install.record);
  const Record record = ParseRecord(in);

  std::string error;
  const std::optional<Layout> built = BuiltLayout(error);
  ASSERT_TRUE(built) << error;
  EXPECT_THAT(Check(record, *built, install.root, testing::kBuild, "").wrong,
              UnorderedElementsAre(added + ": a file in /etc that the install does not make",
                                   "/etc/modules-load.d: not a folder the install makes"));

  std::ifstream written(PW5150_INSTALL_LAYOUT);
  std::stringstream text;
  text << written.rdbuf() << "lib\tmodules-load.d/pw5150.conf\n";
  std::optional<Layout> layout = ReadLayout(text, error);
  ASSERT_TRUE(layout) << error;
  layout->share_files = built->share_files;
  layout->state = built->state;
  const Checked checked = Check(record, *layout, install.root, testing::kBuild, "");
  EXPECT_THAT(checked.wrong, IsEmpty());
  EXPECT_THAT(checked.plan.files, Contains(added));
  EXPECT_THAT(checked.plan.folders, Contains("/etc/modules-load.d"));
}

}  // namespace
}  // namespace pw::install
