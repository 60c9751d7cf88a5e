// The text control interface: what each command line does and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "sim_fixture.h"
#include "simscanner/control.h"
#include "testing/child_process.h"

namespace pw::simscanner::testing {
namespace {

class ControlTest : public SimTest {};

TEST_F(ControlTest, CommandsChangeTheDeviceAndBadLinesAreRefused) {
  const struct {
    const char* line;
    bool ok;
  } cases[] = {
      {"load 3 length=600 jam=100 oddend=5", true},
      {"load misfeed", true},
      {"load 0", false},
      {"load 2 length=0", false},
      {"load 2 height=9", false},
      {"flatbed length=3000", true},
      {"press simplex", true},
      {"press duplex long", true},
      {"press 4", false},
      {"cover open", true},
      {"cover sideways", false},
      {"fault short bytes=3 opcode=0x12", true},
      {"fault sense key=4 asc=0x6000 type=0x64 count=2", true},
      {"fault lamp reads=3", true},
      {"fault sideways", false},
      {"fault slow ms=ten", false},
      {"fault hold opcode=0x28 type=0x6D", true},
      {"release", true},
      {"idle x", false},
      {"clear", false},
      {"", false},
      {"launch", false},
  };
  for (const auto& c : cases) {
    const ControlReply reply = RunControlCommand(server(), c.line);
    EXPECT_EQ(reply.ok, c.ok) << c.line << " -> " << reply.text;
    EXPECT_EQ(reply.text.rfind(c.ok ? "ok" : "error", 0), 0u) << c.line;
  }
  const DeviceStatus status = server().Status();
  EXPECT_EQ(status.feeder_sheets, 4u);
  EXPECT_TRUE(status.flatbed_loaded);
  EXPECT_TRUE(status.cover_open);
  EXPECT_EQ(status.pending_buttons, 2u);
  EXPECT_EQ(status.lamp, "warming");
  // The injected faults wait for their commands.
  Ok(SimpleBlock(0x31));
  const auto cdb = InquiryBlock(20);
  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, std::vector<std::uint8_t>(cdb.begin(), cdb.end())));
  auto data = client().Call(wire::Op::BulkRead, {}, 20, 1000);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->payload.size(), 17u);  // three bytes short
  EXPECT_EQ(Asc(Fails(ReadBlock(0x64, 0x0A0D, 8), 8)), 0x6000);

  client().Call(wire::Op::BulkRead, {}, 1, 1000);  // the short INQUIRY's status
  EXPECT_TRUE(RunControlCommand(server(), "clear feeder").ok);
  EXPECT_TRUE(RunControlCommand(server(), "unplug").ok);
  EXPECT_FALSE(server().Status().plugged);
  EXPECT_TRUE(RunControlCommand(server(), "replug").ok);
  EXPECT_TRUE(RunControlCommand(server(), "quit").quit);
  EXPECT_NE(RunControlCommand(server(), "status").text.find("feeder=0"), std::string::npos);
}

// Numbers a user types are refused by name, never with the parser's own words.
TEST_F(ControlTest, BadNumbersAreNamed) {
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"load 99999999999999999999", "error number too large: 99999999999999999999"},
      {"load 3x", "error not a number: 3x"},
      {"idle -1", "error not a number: -1"},
      {"fault sense asc=0x6000x", "error not a number: 0x6000x"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunControlCommand(server(), c.line).text, c.reply) << c.line;
  EXPECT_TRUE(RunControlCommand(server(), "fault sense key=4 asc=0x6000").ok);
}

// Only a socket nobody listens on means no scanner runs; other failures say what they are.
TEST(ControlSend, AFailedConnectionSaysWhy) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("PW5150_ROOT")) / "control";
  std::filesystem::create_directories(folder);
  const auto message = [](const std::filesystem::path& socket) {
    try {
      SendControlCommand(socket, "status");
    } catch (const std::exception& failure) {
      return std::string(failure.what());
    }
    return std::string("answered");
  };
  EXPECT_EQ(message(folder / "none.sock"), "no simulated scanner answers on " + (folder / "none.sock").string());
  std::ofstream(folder / "plain-file") << "x";
  EXPECT_EQ(message(folder / "plain-file"), "no simulated scanner answers on " + (folder / "plain-file").string());
  // A folder in place of the path's parent: not a missing scanner.
  std::ofstream(folder / "notdir") << "x";
  EXPECT_EQ(message(folder / "notdir" / "x.sock"),
            "cannot reach the simulated scanner on " + (folder / "notdir" / "x.sock").string() + ": Not a directory");
}

// Another account's daemon listening under the control socket's name: root's
// commands do not go to it, and the refusal names the account.
TEST(ControlSend, AnotherAccountsDaemonIsNamedAndGetsNoCommand) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const std::filesystem::path socket = std::filesystem::path(std::getenv("PW5150_ROOT")) / "foreign.control";
  std::filesystem::remove(socket);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pw::testing::ChildProcess listener = pw::testing::ChildProcess::Fork([&] {
    ::close(ready[0]);
    ::close(done[1]);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    // The kernel records the account that listens.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0 || ::listen(fd, 4) != 0 ||
        ::write(ready[1], "x", 1) != 1) {
      return 10;
    }
    char c;
    const int client = ::accept(fd, nullptr, nullptr);
    // Whatever reaches it is a command root meant for its own daemon.
    const bool got = client >= 0 && ::read(client, &c, 1) == 1;
    (void)::read(done[0], &c, 1);
    return got ? 11 : 0;
  });
  ::close(ready[1]);
  ::close(done[0]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  std::string said;
  try {
    SendControlCommand(socket, "quit");
  } catch (const std::exception& failure) {
    said = failure.what();
  }
  EXPECT_NE(said.find("runs under another account (uid 65534)"), std::string::npos) << said;
  ::close(done[1]);
  EXPECT_EQ(listener.Wait(std::chrono::seconds(60)), 0) << "the command reached the other account's daemon";
}

std::string Refusal(const std::filesystem::path& socket, const std::string& line) {
  try {
    return "answered " + SendControlCommand(socket, line);
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// Whether a daemon answers on `socket` within half a minute: its socket is
// there from its bind on, but takes connections only once it listens.
bool Answers(const std::filesystem::path& socket) {
  for (int i = 0; i < 3000; ++i) {
    try {
      if (SendControlCommand(socket, "status").rfind("ok", 0) == 0) return true;
    } catch (const std::runtime_error&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The control folder is shared like /tmp: a name in it that leads to another
// serial's daemon, by a link another account planted or by a second name of
// that daemon's socket, carries no command there.
TEST(ControlSend, ANameThatLeadsToAnotherSerialsDaemonIsRefusedAndThatDaemonGetsNothing) {
  using namespace std::chrono_literals;
  const std::filesystem::path target = ControlSocketPath("LINKT01");
  const std::filesystem::path planted = ControlSocketPath("LINKS01");
  pw::testing::ChildProcess daemon =
      pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", "LINKT01"});
  ASSERT_TRUE(Answers(target)) << "the daemon never answered on " << target;

  std::filesystem::create_symlink(target, planted);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
  EXPECT_EQ(Refusal(planted, "quit"), "refusing " + planted.string() + ": it is a link to " + target.string() +
                                          ", made by another account (uid 65534), not a daemon's own socket, and a "
                                          "command follows no link; remove it, and the daemon of that serial makes "
                                          "its socket anew when it starts");
  std::filesystem::remove(planted);

  ASSERT_EQ(::link(target.c_str(), planted.c_str()), 0);
  EXPECT_EQ(Refusal(planted, "quit"),
            "refusing " + planted.string() + ": the daemon that answers there listens as " + target.string() +
                ", not as " + planted.string() +
                " (the name is a second name of another daemon's socket); remove it, and the daemon of that serial "
                "makes its socket anew when it starts");
  std::filesystem::remove(planted);

  // Neither quit reached it: it still serves, and ends on its own name's quit.
  EXPECT_EQ(Refusal(target, "status").rfind("answered ok", 0), 0u);
  EXPECT_EQ(SendControlCommand(target, "quit"), "ok");
  EXPECT_EQ(daemon.Wait(60s), 0);
}

// A daemon of the same serial under another root listens under a name whose
// last part is this root's: a second name of its socket here still carries no
// command to it (root's --send once reached root's daemon under another root).
TEST(ControlSend, TheSameSerialsDaemonUnderAnotherRootGetsNoCommand) {
  using namespace std::chrono_literals;
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  const std::filesystem::path planted = ControlSocketPath("ROOTS01");
  ::setenv("PW5150_ROOT", (root / "other").c_str(), 1);
  const std::filesystem::path target = ControlSocketPath("ROOTS01");
  pw::testing::ChildProcess daemon = pw::testing::ChildProcess::Spawn(
      pw::testing::BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", "ROOTS01"});
  ::setenv("PW5150_ROOT", root.c_str(), 1);
  ASSERT_TRUE(Answers(target)) << "the daemon never answered on " << target;
  ASSERT_EQ(planted.filename(), target.filename());

  std::filesystem::create_directories(planted.parent_path());
  ASSERT_EQ(::link(target.c_str(), planted.c_str()), 0);
  EXPECT_EQ(Refusal(planted, "quit"),
            "refusing " + planted.string() + ": the daemon that answers there listens as " + target.string() +
                ", not as " + planted.string() +
                " (the name is a second name of another daemon's socket); remove it, and the daemon of that serial "
                "makes its socket anew when it starts");
  std::filesystem::remove(planted);

  // The quit did not reach it: it still serves, and ends on its own name's quit.
  EXPECT_EQ(SendControlCommand(target, "quit"), "ok");
  EXPECT_EQ(daemon.Wait(60s), 0);
}

// Sockets live under PW5150_ROOT: a root too long for a socket's address is
// named with the path and the limit, by the daemon and by a sender alike.
TEST(ControlSend, ASocketPathTooLongForItsAddressIsNamedWithTheLimit) {
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  // The device socket (.sock) still fits; its control socket (.control) does not.
  const std::string tail = "/objects/simscanner/SIM0001.control";
  const std::filesystem::path deep = root / std::string(108 - root.native().size() - 1 - tail.size(), 'r');
  ASSERT_GT(108 - root.native().size(), tail.size() + 4) << "the test root itself is too long: " << root;
  const std::filesystem::path control = deep.string() + tail;
  ASSERT_EQ(control.native().size(), 108u);
  const std::string expected = "the socket path " + control.string() +
                               " has 108 bytes, more than the 107 a Unix socket's address holds (sun_path: 108 bytes "
                               "with the closing zero); choose a shorter PW5150_ROOT";
  EXPECT_EQ(Refusal(control, "status"), expected);

  // The daemon runs under the long root, its standard error into a file.
  const std::filesystem::path said = root / "simd-output";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--serial", "SIM0001"}, {"--serial", "SIM0001", "--send", "status"}}) {
    SCOPED_TRACE(args.back());
    const int output = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    const int saved_stderr = ::dup(STDERR_FILENO);
    ::setenv("PW5150_ROOT", deep.c_str(), 1);
    ::dup2(output, STDERR_FILENO);
    pw::testing::ChildProcess daemon =
        pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("outside/simscanner/pw5150-simd"), args);
    ::dup2(saved_stderr, STDERR_FILENO);
    ::setenv("PW5150_ROOT", root.c_str(), 1);
    ::close(saved_stderr);
    ::close(output);
    EXPECT_EQ(daemon.Wait(std::chrono::seconds(60)), 1);
    std::ifstream in(said);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "pw5150-simd: " + expected + "\n");
  }
}

}  // namespace
}  // namespace pw::simscanner::testing
