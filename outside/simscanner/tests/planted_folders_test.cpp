// Entries another account made first where the simulator keeps its sockets and NVRAM: root's simulator acts on none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/root.h"
#include "simscanner/sim_server.h"
#include "testing/child_process.h"

namespace pw::simscanner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kOtherAccount = 65534;
constexpr const char* kSerial = "PLANTED";

fs::path SimFolder(platform::Area area) { return platform::AreaFolder(area) / "simscanner"; }
fs::path SerialFolder() { return SimFolder(platform::Area::Data) / kSerial; }
fs::path Socket() { return SimFolder(platform::Area::Objects) / (std::string(kSerial) + ".sock"); }

struct Entry {
  bool exists = false;
  bool is_link = false;
  uid_t owner = 0;
  unsigned mode = 0;
};

Entry Examine(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {true, S_ISLNK(info.st_mode), info.st_uid, info.st_mode & 07777u};
}

std::string TextOf(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

DeviceOptions Planted() {
  DeviceOptions options;
  options.serial = kSerial;
  return options;
}

// Where a planted link leads: a folder of root's, 0755, with one file of root's.
// The account wants it opened to everyone or the file overwritten.
class RootsFolder {
 public:
  RootsFolder() : folder_(platform::AreaFolder(platform::Area::Objects).parent_path() / "roots-own") {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms(0755));
    std::ofstream(file()) << "root's own";
    fs::permissions(file(), fs::perms(0600));
  }
  const fs::path& folder() const { return folder_; }
  fs::path file() const { return folder_ / "file"; }

  void ExpectUnchanged() const {
    EXPECT_EQ(Examine(folder_).mode, 0755u);
    EXPECT_EQ(Examine(file()).mode, 0600u);
    EXPECT_EQ(TextOf(file()), "root's own");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  }

 private:
  fs::path folder_;
};

enum class Kind { Link, Folder0755, Folder0777, Folder1777 };

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Link: return "link";
    case Kind::Folder0755: return "folder 0755";
    case Kind::Folder0777: return "folder 0777";
    case Kind::Folder1777: return "folder 1777";
  }
  return "?";
}

unsigned ModeOf(Kind kind) {
  switch (kind) {
    case Kind::Link: return 0;
    case Kind::Folder0755: return 0755;
    case Kind::Folder0777: return 0777;
    case Kind::Folder1777: return 01777;
  }
  return 0;
}

// Another account's entry under `path`, made as that account would make it.
void Plant(const fs::path& path, Kind kind, const RootsFolder& target) {
  fs::create_directories(path.parent_path());
  if (kind == Kind::Link) {
    fs::create_directory_symlink(target.folder(), path);
    ASSERT_EQ(::lchown(path.c_str(), kOtherAccount, kOtherAccount), 0);
    return;
  }
  fs::create_directory(path);
  ASSERT_EQ(::chown(path.c_str(), kOtherAccount, kOtherAccount), 0);
  ASSERT_EQ(::chmod(path.c_str(), ModeOf(kind)), 0);
}

// The planted entry is as the account left it, with nothing of root's in it.
void ExpectUntouched(const fs::path& path, Kind kind) {
  const Entry entry = Examine(path);
  ASSERT_TRUE(entry.exists) << path;
  EXPECT_EQ(entry.owner, kOtherAccount);
  EXPECT_EQ(entry.is_link, kind == Kind::Link);
  if (kind != Kind::Link) {
    EXPECT_EQ(entry.mode, ModeOf(kind));
    EXPECT_TRUE(fs::is_empty(path)) << path;
  }
}

// How root starts its simulator: in the scan client (the server in-process) or as the daemon.
enum class Runner { InProcess, Daemon };

// Starts root's simulator of kSerial; true when it refused to start, with
// `message` holding what it said (in-process only).
bool Refuses(Runner runner, std::string& message) {
  if (runner == Runner::InProcess) {
    try {
      SimServer server(Planted());
      return false;
    } catch (const std::runtime_error& e) {
      message = e.what();
      return true;
    }
  }
  pw::testing::ChildProcess daemon =
      pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", kSerial});
  const std::optional<int> status = daemon.Wait(30s);
  return status == 1;
}

class PlantedFolders : public ::testing::TestWithParam<Runner> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    Clear();
  }
  void TearDown() override { Clear(); }
  static void Clear() {
    fs::remove_all(SimFolder(platform::Area::Objects));
    fs::remove_all(SimFolder(platform::Area::Data));
  }
};

// Each simulator folder made first by another account, as a link to a folder of
// root's or as a folder of its own: refused before anything is changed.
TEST_P(PlantedFolders, RootRefusesEveryFolderAnotherAccountMadeFirst) {
  const fs::path places[] = {SimFolder(platform::Area::Objects), SimFolder(platform::Area::Data), SerialFolder()};
  for (const fs::path& place : places) {
    for (const Kind kind : {Kind::Link, Kind::Folder0755, Kind::Folder0777, Kind::Folder1777}) {
      SCOPED_TRACE(place.string() + " as " + Name(kind));
      Clear();
      const RootsFolder target;
      // The serial's folder sits in root's shared data folder, as the install makes it.
      if (place == SerialFolder()) {
        fs::create_directories(place.parent_path());
        fs::permissions(place.parent_path(), fs::perms(01777));
      }
      Plant(place, kind, target);
      std::string message;
      EXPECT_TRUE(Refuses(GetParam(), message));
      if (GetParam() == Runner::InProcess) {
        EXPECT_NE(message.find(place.string()), std::string::npos) << message;
        EXPECT_NE(message.find(kind == Kind::Link ? "a link" : "another account"), std::string::npos) << message;
      }
      ExpectUntouched(place, kind);
      target.ExpectUnchanged();
      EXPECT_FALSE(fs::exists(fs::symlink_status(Socket()))) << "a socket was made";
      if (place != SerialFolder()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(SerialFolder()))) << "NVRAM was kept";
      }
    }
  }
}

// The installed layout: the shared data folder is root's and 1777, and an account
// made the serial's folder first with a link where the NVRAM's new image goes.
TEST_P(PlantedFolders, AnNvramLinkInAnotherAccountsSerialFolderIsNeverWritten) {
  const RootsFolder target;
  fs::create_directories(SimFolder(platform::Area::Data));
  fs::permissions(SimFolder(platform::Area::Data), fs::perms(01777));
  fs::create_directory(SerialFolder());
  fs::permissions(SerialFolder(), fs::perms(0777));
  for (const char* name : {"nvram.bin.new", "oem.bin.new", "calibration.bin.new"}) {
    fs::create_symlink(target.file(), SerialFolder() / name);
    ASSERT_EQ(::lchown((SerialFolder() / name).c_str(), kOtherAccount, kOtherAccount), 0);
  }
  ASSERT_EQ(::chown(SerialFolder().c_str(), kOtherAccount, kOtherAccount), 0);
  std::string message;
  EXPECT_TRUE(Refuses(GetParam(), message)) << "root used another account's NVRAM folder";
  target.ExpectUnchanged();
  EXPECT_FALSE(fs::exists(fs::symlink_status(SerialFolder() / "nvram.bin")));
}

fs::path ControlSocket() { return SimFolder(platform::Area::Objects) / (std::string(kSerial) + ".control"); }

// Another account's entry under the name of root's socket: root's simulator once
// removed it (or, for a link to a live socket, took it for its own running
// daemon), and a loop that planted it again made root's start fail with
// "Address already in use". Now it names the entry and leaves it alone.
TEST_P(PlantedFolders, RootNamesAnotherAccountsEntryUnderItsSocketsName) {
  std::vector<fs::path> places = {Socket()};
  if (GetParam() == Runner::Daemon) places.push_back(ControlSocket());
  for (const fs::path& place : places) {
    for (const bool link : {true, false}) {
      SCOPED_TRACE(place.string() + (link ? " as a link" : " as a file"));
      Clear();
      const RootsFolder target;
      fs::create_directories(SimFolder(platform::Area::Objects));
      fs::permissions(SimFolder(platform::Area::Objects), fs::perms(01777));
      if (link) {
        fs::create_symlink(target.file(), place);
      } else {
        std::ofstream(place) << "the account's";
      }
      ASSERT_EQ(::lchown(place.c_str(), kOtherAccount, kOtherAccount), 0);
      std::string message;
      EXPECT_TRUE(Refuses(GetParam(), message));
      if (GetParam() == Runner::InProcess) {
        EXPECT_NE(message.find("refusing " + place.string()), std::string::npos) << message;
        EXPECT_NE(message.find("another account (uid 65534) made it"), std::string::npos) << message;
      }
      const Entry entry = Examine(place);
      EXPECT_TRUE(entry.exists && entry.owner == kOtherAccount && entry.is_link == link) << "the entry was touched";
      target.ExpectUnchanged();
      if (place != Socket()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(Socket()))) << "the device socket stayed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runners, PlantedFolders, ::testing::Values(Runner::InProcess, Runner::Daemon),
                         [](const auto& info) { return info.param == Runner::InProcess ? "InProcess" : "Daemon"; });

// Whatever stands under a kept file's name in root's own folder (left there by
// an older version, or a crash) is replaced, never written through.
TEST(KeptFiles, ALinkUnderAKeptFilesNameIsReplacedNotFollowed) {
  const RootsFolder target;
  fs::create_directories(SerialFolder());
  for (const char* name : {"nvram.bin", "nvram.bin.new"}) {
    fs::remove(SerialFolder() / name);
    fs::create_symlink(target.file(), SerialFolder() / name);
  }
  {
    SimServer server(Planted());
    EXPECT_TRUE(server.Status().nvram_kept);
  }
  target.ExpectUnchanged();
  const Entry nvram = Examine(SerialFolder() / "nvram.bin");
  EXPECT_FALSE(nvram.is_link);
  EXPECT_EQ(fs::file_size(SerialFolder() / "nvram.bin"), 128u);
}

}  // namespace
}  // namespace pw::simscanner
