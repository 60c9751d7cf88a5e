// The install's record as written from its list: checksums of what it made, an upgrade keeping what the first install made and left, and installs refused before they write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "sha256.h"
#include "staged_install.h"

namespace pw::install {
namespace {

using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using testing::Lines;
using testing::ReadText;
using testing::StagedInstall;
using testing::TestRoot;
using testing::Tool;
using testing::WriteText;

TEST(RecordWriteTest, EachFileWithItsChecksumEachLinkWithItsTargetTheFoldersItMadeAndTheState) {
  const StagedInstall install(TestRoot() / "install");
  ASSERT_EQ(install.written.code, 0) << install.written.err;
  EXPECT_THAT(Lines(ReadText(install.record)),
              IsSupersetOf({"build\t" + testing::kBuild, std::string("prefix\t/usr/local"),
                            "file\t" + Sha256Hex("the installed /usr/local/bin/pw5150-scan\n") +
                                "\t/usr/local/bin/pw5150-scan",
                            "link\t../pw5150-objects.service\t" + StagedInstall::Wants(),
                            std::string("folder\t/usr/local/share/doc/pw5150"), std::string("state\t/var/lib/pw5150"),
                            std::string("group\tscanner")}));
}

// An install over an earlier one of the same build keeps what that one made
// and is still as it left it: its files, the folders it made (never one that
// was there before), and the group it added while it is there.
TEST(RecordWriteTest, AnUpgradeKeepsWhatTheFirstInstallMadeAndLeft) {
  const StagedInstall install(TestRoot() / "install");
  ASSERT_EQ(install.written.code, 0) << install.written.err;
  std::ofstream(install.At(StagedInstall::Lib() + "/libPW5150.so"), std::ios::app) << "changed\n";
  fs::remove_all(install.At("/etc/dbus-1"));
  // The upgrade installs one file again and makes no folder.
  WriteText(install.At("/usr/local/bin/pw5150-scan"), "the new scan program\n");
  const fs::path list = install.root.parent_path() / "upgrade.txt";
  WriteText(list, "file\t/usr/local/bin/pw5150-scan\n");
  for (const bool group_exists : {true, false}) {
    std::vector<std::string> args = {"write", install.record.string(), "--build", testing::kBuild, "--prefix",
                                     "/usr/local", "--list", list.string(), "--root", install.root.string()};
    if (group_exists) args.push_back("--group-exists");
    const testing::Outcome upgraded = Tool(args);
    ASSERT_EQ(upgraded.code, 0) << upgraded.err;
    const std::string record = ReadText(install.record);
    EXPECT_THAT(record, HasSubstr(Sha256Hex("the new scan program\n") + "\t/usr/local/bin/pw5150-scan\n"));
    EXPECT_THAT(record, HasSubstr("\t/usr/local/share/doc/pw5150/README.md\n"));
    EXPECT_THAT(record, HasSubstr("folder\t/usr/local/share/doc/pw5150\n"));
    EXPECT_THAT(record, Not(HasSubstr("libPW5150.so"))) << "a file changed since is no longer the install's";
    EXPECT_THAT(record, Not(HasSubstr("dbus-1"))) << "what has gone is no longer recorded";
    EXPECT_THAT(record, Not(HasSubstr("state\t"))) << "an install without the system's files has no state";
    // Kept while the group is there; once gone, never recorded again.
    EXPECT_EQ(record.find("group\tscanner\n") != std::string::npos, group_exists);
  }
  // What it records passes the uninstall's check.
  const testing::Outcome checked = install.Check();
  EXPECT_EQ(checked.code, 0) << checked.out << checked.err;
}

TEST(RecordWriteTest, AListLineOfNoKindTheInstallWritesLeavesTheRecordAsItWas) {
  const StagedInstall install(TestRoot() / "install");
  ASSERT_EQ(install.written.code, 0) << install.written.err;
  const std::string before = ReadText(install.record);
  const fs::path list = install.root.parent_path() / "list.txt";
  WriteText(list, "file\t/usr/local/bin/pw5150-scan\nmanifest /usr/local/bin/pw5150-reg\n");
  const testing::Outcome refused = Tool({"write", install.record.string(), "--build", testing::kBuild, "--prefix",
                                         "/usr/local", "--list", list.string(), "--root", install.root.string()});
  EXPECT_EQ(refused.code, 2);
  EXPECT_THAT(refused.err, HasSubstr("manifest /usr/local/bin/pw5150-reg"));
  EXPECT_EQ(ReadText(install.record), before);
}

TEST(RecordWriteTest, AnInstallGoesOnOnlyOverTheRecordOfItsOwnBuildAndPrefixWithAPlainPrefix) {
  const fs::path record = TestRoot() / "record.txt";
  struct Case {
    const char* build;
    const char* prefix;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"/home/user/pw5150/build/default", "/usr/local/", 0, ""},
      {"/home/user/pw5150/build/default", "/usr", 1, "records an install from /home/user/pw5150/build/default under /usr/local;"},
      {"/elsewhere/build/default", "/usr/local", 1, "or install under /usr/local again"},
      {"/home/user/pw5150/build/default", "usr/local", 1, "the prefix 'usr/local' is not an absolute folder"},
      {"/home/user/pw5150/build/default", "/usr/local/../..", 1, "the prefix '/usr/local/../..' is not an absolute"},
  };
  // No record yet: any build may install.
  EXPECT_EQ(Tool({"can-install", record.string(), "--build", "/any", "--prefix", "/opt/pw5150"}).code, 0);
  WriteText(record, "build\t/home/user/pw5150/build/default\nprefix\t/usr/local\n");
  for (const Case& c : cases) {
    const testing::Outcome outcome = Tool({"can-install", record.string(), "--build", c.build, "--prefix", c.prefix});
    EXPECT_EQ(outcome.code, c.code) << c.build << " " << c.prefix << "\n" << outcome.out << outcome.err;
    EXPECT_THAT(outcome.out, HasSubstr(c.says));
  }
}

}  // namespace
}  // namespace pw::install
