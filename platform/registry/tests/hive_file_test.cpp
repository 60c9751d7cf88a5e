// The hive files themselves: readable text, modes, edits by hand, and malformed files left intact.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/root.h"
#include "platform/win_error.h"
#include "testing/child_process.h"

namespace pw::platform::registry {
namespace {

using namespace pw::win;
using pw::testing::ChildProcess;
namespace fs = std::filesystem;

// The machine hive's file; the user hive below is named by the effective user id, e.g. uid 1000
// gives "user-1000.reg".
fs::path MachineFile() { return platform::AreaFolder(platform::Area::Registry) / "machine.reg"; }
fs::path UserFile() {
  return platform::AreaFolder(platform::Area::Registry) / ("user-" + std::to_string(::geteuid()) + ".reg");
}

// Reads the whole file as raw bytes, with no newline translation.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file the way an editor that saves in place does.
void Overwrite(const fs::path& path, const std::string& text) {
  // Truncating keeps the same file rather than writing a new one and renaming it, so the registry
  // must notice changes to a file it already knows.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Checks the exact text written for a key and its values, the machine hive's 0644 mode, the user
// hive's 0600 mode, and that no other files stay in the folder.
TEST(RegistryHiveFile, IsReadableTextWithTheModeOfItsHive) {
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN", KEY_ALL_ACCESS | KEY_WOW64_64KEY),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"SAVEPATH", u"C:\\"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"DEBUGLEVEL", 2), ERROR_SUCCESS);
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, u"Software\\TavroData\\ISIS"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"Simulate", u""), ERROR_SUCCESS);

  const std::string machine = Slurp(MachineFile());
  // rfind with start position 0 matches only at offset 0, so this checks that the header opens the
  // file.
  EXPECT_EQ(machine.rfind("PW5150 registry hive 1\n", 0), 0u);
  // The backslash inside the string value is written doubled, and the dword is written as eight
  // hex digits.
  EXPECT_NE(machine.find("\n[Software\\TavroData\\TWAIN]\n\"SAVEPATH\"=\"C:\\\\\"\n\"DEBUGLEVEL\"=dword:00000002\n"),
            std::string::npos)
      << machine;
  EXPECT_NE(Slurp(UserFile()).find("\"Simulate\"=\"\"\n"), std::string::npos);

  struct stat st {};
  ASSERT_EQ(::stat(MachineFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Nothing but the hives and their lock files is left in the folder.
  for (const auto& entry : fs::directory_iterator(MachineFile().parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.ends_with(".reg") || name.ends_with(".reg.lock")) << name;
  }
}

TEST(RegistryHiveFile, OnlyTheMachineHivesOwnerMayChangeIt) {
  // Dropping to another user id needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root to become another user";
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Owned"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"v", 1), ERROR_SUCCESS);
  // Let another account walk to the files, as under the system folders.
  ASSERT_EQ(::chmod(std::getenv("PW5150_ROOT"), 0755), 0);
  ASSERT_EQ(::chmod(MachineFile().parent_path().c_str(), 0755), 0);
  ChildProcess other = ChildProcess::Fork([] {
    // The group is changed before the user id, because after setuid a non-root process can no
    // longer call setgid; 10 marks that the drop failed.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    Key mine;
    if (mine.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Owned", KEY_READ) != ERROR_SUCCESS) return 1;
    std::uint32_t value = 0;
    if (mine.GetDword(u"v", value) != ERROR_SUCCESS || value != 1) return 2;
    // The other user may read the machine hive but not open it with KEY_SET_VALUE, and may not
    // delete a tree in it.
    if (mine.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Owned", KEY_READ | KEY_SET_VALUE) != ERROR_ACCESS_DENIED) return 3;
    Key root(HKEY_LOCAL_MACHINE);
    if (root.DeleteTree(u"SYSTEM") != ERROR_ACCESS_DENIED) return 4;
    return 0;
  });
  EXPECT_EQ(other.Wait(std::chrono::seconds(120)), 0);
  std::uint32_t value = 0;
  // The parent can still read the value, so none of the child's refused attempts removed anything.
  EXPECT_EQ(key.GetDword(u"v", value), ERROR_SUCCESS);
}

TEST(RegistryHiveFile, AnEditByHandIsSeenByTheNextCall) {
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Edit"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"Level", 1), ERROR_SUCCESS);
  std::uint32_t value = 0;
  ASSERT_EQ(key.GetDword(u"Level", value), ERROR_SUCCESS);  // now cached

  std::string text = Slurp(MachineFile());
  const auto at = text.find("dword:00000001");
  ASSERT_NE(at, std::string::npos);
  // Replaces the 14 characters of "dword:00000001" with the shorter "dword:7", so the file shrinks
  // in place.
  text.replace(at, 14, "dword:7");
  Overwrite(MachineFile(), text);  // in place: same file, other size
  ASSERT_EQ(key.GetDword(u"Level", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
}

TEST(RegistryHiveFile, AMalformedFileIsReportedAndNeverReplaced) {
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Precious"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"Keep", u"me"), ERROR_SUCCESS);
  // Appends a value whose hex data has a single digit, which the parser refuses.
  const std::string broken = Slurp(MachineFile()) + "\"Half\"=hex:0\n";
  Overwrite(MachineFile(), broken);

  std::u16string text;
  // Reads and writes through an existing handle, opens and creates all report ERROR_BADDB while
  // the machine file is malformed.
  EXPECT_EQ(key.GetString(u"Keep", text), ERROR_BADDB);
  EXPECT_EQ(key.SetString(u"Keep", u"lost?"), ERROR_BADDB);
  Key other;
  EXPECT_EQ(other.Open(HKEY_LOCAL_MACHINE, u"SYSTEM"), ERROR_BADDB);
  EXPECT_EQ(other.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\New"), ERROR_BADDB);
  // The file is byte-for-byte as written, so the refused SetString did not rewrite it.
  EXPECT_EQ(Slurp(MachineFile()), broken);

  // The user's hive is another file and goes on working.
  EXPECT_EQ(other.Create(HKEY_CURRENT_USER, u"Software\\Fine"), ERROR_SUCCESS);

  // Once mended, the same handle reads again.
  Overwrite(MachineFile(), broken.substr(0, broken.size() - 13));
  // 13 is the length of the appended line "\"Half\"=hex:0\n", so cutting it restores the valid
  // text.
  ASSERT_EQ(key.GetString(u"Keep", text), ERROR_SUCCESS);
  EXPECT_EQ(text, u"me");
}

// With no hive files, SYSTEM is absent, Software opens but has no subkeys, the classes root opens
// with an empty path, and none of these calls creates a file.
TEST(RegistryHiveFile, NoFileMeansAnEmptyRegistryAndReadsCreateNothing) {
  Key key;
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"SYSTEM"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software"), ERROR_SUCCESS);  // always there
  std::u16string name;
  EXPECT_EQ(key.EnumKey(0, name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(key.Open(HKEY_CLASSES_ROOT, u""), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(MachineFile()));
  EXPECT_FALSE(fs::exists(UserFile()));
}

}  // namespace
}  // namespace pw::platform::registry
