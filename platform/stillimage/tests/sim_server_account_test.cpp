// Whose simulator a client takes for the scanner: root's or its own account's, never another account's listening where root's belongs.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/registry/registry.h"
#include "platform/root.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_path.h"
#include "platform/stillimage/sim_server_account.h"
#include "platform/stillimage/sim_socket.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "sim/sim_device_file.h"
#include "sim/wire_connection.h"
#include "testing/child_process.h"

namespace pw::platform::stillimage {
namespace server_account_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kRoot = 0;
constexpr uid_t kOther = 65534;  // nobody
constexpr uid_t kThird = 65533;
const UsbAddress kAddress{0xF0E5, 0x5150, "SIMACCT"};

struct Pipe {
  UniqueFd read, write;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read.reset(fds[0]);
    write.reset(fds[1]);
  }
};

bool BecomeAccount(uid_t uid) {
  return uid == kRoot || (::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0);
}

// The objects area laid out as installed: every account enters it, and the
// simulator's folder is shared as /tmp is.
void ShareSimulatorFolderAsInstalled() {
  const fs::path objects = AreaFolder(Area::Objects);
  fs::create_directories(objects / "simscanner");
  const auto enter = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                     fs::perms::others_exec;
  fs::permissions(objects.parent_path(), enter);
  fs::permissions(objects, fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(objects / "simscanner", fs::perms::all | fs::perms::sticky_bit);
}

// A simulator's socket bound and listened on by `uid` in a child that stays
// until this goes; it accepts nothing, so what a client learns is only whose
// it is and the name it listens under.
class ListenerOf {
 public:
  explicit ListenerOf(uid_t uid, const fs::path& socket = wire::SocketPath(kAddress.serial)) {
    Pipe ready;
    child_.emplace(pw::testing::ChildProcess::Fork([&] {
      done_.write.reset();  // so that the parent's going reads as the end
      if (!BecomeAccount(uid)) return 10;
      const std::string path = socket.string();
      ::umask(0111);  // every account may connect, as to the simulator's own socket
      UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (!listener.valid() || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(listener.get(), 8) != 0) {
        return 11;
      }
      char c = 'x';
      if (::write(ready.write.get(), &c, 1) != 1) return 12;
      ::read(done_.read.get(), &c, 1);
      ::unlink(path.c_str());
      return 0;
    }));
    char c;
    ready.write.reset();
    EXPECT_EQ(::read(ready.read.get(), &c, 1), 1) << "the listener of uid " << uid << " did not start";
  }
  ~ListenerOf() {
    done_.write.reset();
    EXPECT_EQ(child_->Wait(60s), 0);
  }

 private:
  Pipe done_;
  std::optional<pw::testing::ChildProcess> child_;
};

// Connect's answer for a client of `uid`, in a child of that account.
std::uint32_t ConnectAs(uid_t uid) {
  Pipe answer;
  auto client = pw::testing::ChildProcess::Fork([&] {
    if (!BecomeAccount(uid)) return 10;
    sim::WireConnection connection;
    const std::uint32_t error = connection.Connect(wire::SocketPath(kAddress.serial));
    return ::write(answer.write.get(), &error, sizeof error) == sizeof error ? 0 : 11;
  });
  std::uint32_t error = 0xFFFFFFFF;
  answer.write.reset();
  EXPECT_EQ(::read(answer.read.get(), &error, sizeof error), static_cast<ssize_t>(sizeof error));
  EXPECT_EQ(client.Wait(60s), 0);
  return error;
}

// The same place under another root, made ready for a socket.
fs::path InAnotherRoot(const fs::path& socket) {
  const fs::path root = std::getenv("PW5150_ROOT");
  const fs::path elsewhere = root / "other" / socket.lexically_relative(root);
  fs::create_directories(elsewhere.parent_path());
  return elsewhere;
}

// The scanner installed as instance 0000, served by a simulator; its device path.
std::string InstallSimulatedScanner() {
  const std::string path = BuildDevicePath(kAddress);
  registry::Key key;
  EXPECT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, InstanceKeyPath("0000")), win::ERROR_SUCCESS);
  EXPECT_EQ(key.SetString(kSymbolicNameValue, path), win::ERROR_SUCCESS);
  EXPECT_EQ(key.SetString(kBackendValue, "simulator"), win::ERROR_SUCCESS);
  return path;
}

class SimServerAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
    ShareSimulatorFolderAsInstalled();
    fs::remove(wire::SocketPath(kAddress.serial));
  }
  // What a case installed goes with it: a later case of this process finds nothing installed.
  void TearDown() override {
    registry::Key machine;
    if (machine.Open(registry::HKEY_LOCAL_MACHINE, "", registry::KEY_ALL_ACCESS) == win::ERROR_SUCCESS) {
      machine.DeleteTree(std::string(kClassKeyPath));
    }
  }
};

// An account once started its own simulator for root's installed serial before
// root's did, and root's scan took that account's pages for the scanner's.
TEST_F(SimServerAccount, AClientUsesOnlyRootsOrItsOwnAccountsSimulator) {
  const struct Case {
    const char* what;
    uid_t server;
    uid_t client;
    std::uint32_t expected;
  } cases[] = {
      {"root's client, another account's simulator", kOther, kRoot, win::ERROR_ACCESS_DENIED},
      {"an account's client, a third account's simulator", kThird, kOther, win::ERROR_ACCESS_DENIED},
      {"root's client, root's simulator", kRoot, kRoot, win::ERROR_SUCCESS},
      {"an account's client, root's simulator", kRoot, kOther, win::ERROR_SUCCESS},
      {"an account's client, its own simulator", kOther, kOther, win::ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListenerOf listener(c.server);
    EXPECT_EQ(ConnectAs(c.client), c.expected);
  }
}

// What root's scan of the installed scanner meets and says: the device file is
// refused, the device reads as faulty rather than attached, and the refusal
// names the account whose simulator answers.
TEST_F(SimServerAccount, RootsClientNamesTheAccountWhoseSimulatorAnswers) {
  const std::string path = InstallSimulatedScanner();
  EXPECT_EQ(DescribeForeignSimulator(path), "") << "nothing serves it";
  {
    const ListenerOf roots(kRoot);
    EXPECT_EQ(DescribeForeignSimulator(path), "");
  }
  const ListenerOf foreign(kOther);
  std::unique_ptr<DeviceFile> file;
  EXPECT_EQ(sim::SimDeviceFile::Open(path, kAddress, wire::SocketPath(kAddress.serial), file), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(file, nullptr);
  DeviceInterface device;
  ASSERT_TRUE(FindDeviceInterface(path, device));
  EXPECT_NE(ProbeStatus(device), NodeStatus::Started);
  const std::string said = DescribeForeignSimulator(path);
  EXPECT_NE(said.find("another account (uid 65534, nobody)"), std::string::npos) << said;
  EXPECT_NE(said.find(wire::SocketPath(kAddress.serial).string()), std::string::npos) << said;
  EXPECT_NE(said.find("sudo pw5150-simd --serial SIMACCT"), std::string::npos) << said;
}

// The simulator folder is shared like /tmp: another account's link under the
// installed scanner's name, to the socket of root's simulator of another
// serial, once carried root's scan of the one scanner to the other's feeder.
TEST_F(SimServerAccount, ALinkUnderTheScannersNameIsFollowedToNoSimulatorAndNamed) {
  const std::string path = InstallSimulatedScanner();
  const ListenerOf other_scanner(kRoot, wire::SocketPath("SIMOTHER"));
  const fs::path planted = wire::SocketPath(kAddress.serial);
  fs::create_symlink(wire::SocketPath("SIMOTHER"), planted);
  ASSERT_EQ(::lchown(planted.c_str(), kOther, kOther), 0);
  EXPECT_EQ(ConnectAs(kRoot), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(DescribeForeignSimulator(path),
            "the simulated scanner SIMACCT's socket " + planted.string() + " is a link to " +
                wire::SocketPath("SIMOTHER").string() +
                ", made by another account (uid 65534, nobody): a client follows no link and takes no other "
                "scanner's simulator for this one; remove it, and root starts the scanner's (sudo pw5150-simd "
                "--serial SIMACCT)");
  fs::remove(planted);

  // A second, hard name of that socket reaches the same simulator, which listens under its own name.
  ASSERT_EQ(::link(wire::SocketPath("SIMOTHER").c_str(), planted.c_str()), 0);
  EXPECT_EQ(ConnectAs(kRoot), win::ERROR_ACCESS_DENIED);
  EXPECT_NE(DescribeForeignSimulator(path).find(" is answered by a simulator listening as " +
                                                wire::SocketPath("SIMOTHER").string() + " (the name is a second name"),
            std::string::npos)
      << DescribeForeignSimulator(path);
  fs::remove(planted);
}

// Root's simulator of the same serial under another root listens under a name
// whose last part is the scanner's: a second name of its socket under this
// root's name reaches it, and is refused for the whole name it listens under.
TEST_F(SimServerAccount, TheSameSerialsSimulatorUnderAnotherRootIsRefused) {
  const std::string path = InstallSimulatedScanner();
  const fs::path elsewhere = InAnotherRoot(wire::SocketPath(kAddress.serial));
  const ListenerOf other_roots(kRoot, elsewhere);
  const fs::path planted = wire::SocketPath(kAddress.serial);
  ASSERT_EQ(planted.filename(), elsewhere.filename());
  ASSERT_EQ(::link(elsewhere.c_str(), planted.c_str()), 0);
  EXPECT_EQ(ConnectAs(kRoot), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ConnectAs(kOther), win::ERROR_ACCESS_DENIED);
  EXPECT_NE(DescribeForeignSimulator(path).find(" is answered by a simulator listening as " + elsewhere.string()),
            std::string::npos)
      << DescribeForeignSimulator(path);
  fs::remove(planted);
}

// The name is looked at and reached in one step: a link to another root's
// simulator of the serial, put in the name's place after the look, leads the
// connection nowhere but to the socket that was looked at.
TEST_F(SimServerAccount, ALinkSwappedInAfterTheLookIsNotFollowed) {
  const fs::path elsewhere = InAnotherRoot(wire::SocketPath(kAddress.serial));
  const ListenerOf other_roots(kRoot, elsewhere);
  const ListenerOf own(kRoot);
  const fs::path socket = wire::SocketPath(kAddress.serial);
  const fs::path aside = socket.parent_path() / "aside.sock";
  SetSimulatorSocketOpenedHookForTesting([&](const fs::path& opened) {
    // Another account's swap: the socket moved aside, a link in its place.
    fs::rename(opened, aside);
    fs::create_symlink(elsewhere, opened);
  });
  SimulatorSocket reached = ConnectSimulatorSocket(socket);
  SetSimulatorSocketOpenedHookForTesting({});
  EXPECT_EQ(reached.result, SimulatorSocket::Result::Connected) << reached.name;
  sockaddr_un peer{};
  socklen_t size = sizeof peer;
  ASSERT_EQ(::getpeername(reached.fd.get(), reinterpret_cast<sockaddr*>(&peer), &size), 0);
  EXPECT_EQ(std::string(peer.sun_path), socket.string()) << "the connection reached another simulator";
  fs::remove(socket);
  fs::rename(aside, socket);  // for the listener to remove as it ends
}

}  // namespace
}  // namespace server_account_test
}  // namespace pw::platform::stillimage
