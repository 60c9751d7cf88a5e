// The device socket's folder and mode as another account could meet them: root's server is never its tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "folders/sim_folder.h"
#include "platform/root.h"
#include "platform/stillimage/sim_socket.h"
#include "server/folder_socket.h"
#include "simscanner/sim_server.h"

namespace pw::simscanner {
namespace {

namespace fs = std::filesystem;

fs::path SocketFolder() { return platform::AreaFolder(platform::Area::Objects) / "simscanner"; }

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

DeviceOptions Serial(const char* serial) {
  DeviceOptions options;
  options.serial = serial;
  return options;
}

// Each case in a root of its own: the folders another account owns, or a link
// left in the folder's place, go with it and never meet a later server.
class DeviceSocket : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(SocketFolder()); }
  void TearDown() override { SetSocketBoundHookForTesting({}); }
};

TEST_F(DeviceSocket, EveryAccountMayOpenTheDeviceSocket) {
  SimServer server(Serial("SOCKMODE"));
  EXPECT_EQ(ModeOf(server.socket_path()), 0666u);
}

// A socket is bound under its whole path, the name its clients compare: a
// path that did not lead into the folder opened and checked for it (the folder
// replaced meanwhile) is refused, and nothing listens where it led.
TEST_F(DeviceSocket, ASocketBoundOutsideItsCheckedFolderIsRefused) {
  const fs::path root = std::getenv("PW5150_ROOT");
  fs::create_directories(root / "checked");
  fs::create_directories(root / "elsewhere");
  const platform::UniqueFd checked(::open((root / "checked").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(checked.valid());
  const fs::path strayed = root / "elsewhere" / "SOCKOUT.sock";
  EXPECT_THROW(ListenInFolder(checked.get(), strayed, 0111, 4), FolderRefused);
  EXPECT_EQ(platform::stillimage::ConnectSimulatorSocket(strayed).result,
            platform::stillimage::SimulatorSocket::Result::NotListening);
}

// The folder's owner swapped the fresh socket for a link to a root-owned file
// between its bind and its mode: root's server once made that file 0666.
TEST_F(DeviceSocket, ASocketSwappedForALinkChangesNoFilesMode) {
  const fs::path secret = platform::AreaFolder(platform::Area::Objects) / "secret";
  std::ofstream(secret) << "root's";
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  SetSocketBoundHookForTesting([&](const fs::path& socket) {
    fs::remove(socket);
    fs::create_symlink(secret, socket);
  });
  try {
    SimServer server(Serial("SOCKSWAP"));
  } catch (const std::runtime_error&) {
    // Serving through a link is not asked of it; only the file's mode counts.
  }
  EXPECT_EQ(ModeOf(secret), 0600u);
}

}  // namespace
}  // namespace pw::simscanner
