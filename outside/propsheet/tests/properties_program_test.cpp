// pw5150-properties as a whole: the device key, the panel library and a fake in-process HAL, both pages grabbed as PNG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QImage>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "testing/child_process.h"

namespace {

constexpr const char16_t* kFakeHalClsid = u"{5A1E0C3B-6F2D-4B8E-9C71-0D3E2F4A5B6C}";
constexpr const char16_t* kServiceClsid = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

using Environment = std::vector<std::pair<const char*, std::string>>;

// The environment that picks the display: only what `environment` sets.
void SetDisplays(const Environment& environment) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
    unsetenv(name);
  }
  for (const auto& [name, value] : environment) setenv(name, value.c_str(), 1);
}

// An X display no server holds: a server keeps a lock file and a socket
// file for its display.
std::string UnusedXDisplay() {
  for (int number = 3000 + ::getpid() % 3000;; ++number) {
    const std::string digits = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X" + digits + "-lock") &&
        !std::filesystem::exists("/tmp/.X11-unix/X" + digits)) {
      return ":" + digits;
    }
  }
}

// The socket file of a compositor that has gone: it stays, and no one
// listens on it. Empty (errno set) when it cannot be made.
std::string StaleSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof(address.sun_path)) return {};
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                    ::listen(fd, 1) == 0;
  if (fd >= 0) ::close(fd);
  return made ? path.string() : std::string();
}

// A virtual X server on a display of its own choosing, ended with its owner.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const int written = ends[1];
    server_.emplace(pw::testing::ChildProcess::Fork([written] {
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet < 0 || ::dup2(quiet, STDERR_FILENO) < 0 || ::dup2(written, 3) != 3) return 126;
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24",
               static_cast<char*>(nullptr));
      return 127;
    }));
    ::close(written);
    // The server writes its display's number once it takes connections.
    std::string number;
    pollfd ready{ends[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, 20000) == 1 && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ends[0]);
    if (!number.empty() && c == '\n') name_ = ":" + number;
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay() {
    // Ended as asked, the server takes its lock and socket files with it.
    if (!server_ || !server_->Signal(SIGTERM)) return;
    server_->Wait(std::chrono::seconds(10));
  }

  const std::string& name() const { return name_; }

 private:
  std::optional<pw::testing::ChildProcess> server_;
  std::string name_;
};

class PropertiesProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::getenv("PW5150_ROOT");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    pw::registry::Key device;
    ASSERT_EQ(device.Create(pw::registry::HKEY_LOCAL_MACHINE, std::string(pw::stillimage::kClassKeyPath) + "\\0000"),
              0u);
    device.SetString(u"FriendlyName", u"Pagewell 5150");
    device.SetString(u"HAL_MODEL", u"PW5150");
    device.SetString(u"HAL_CLSID", kServiceClsid);
    device.SetString(u"INPROC_CLSID", kFakeHalClsid);
    device.SetString(u"CONFIG_UI", PW5150ZR_PATH);
    pw::registry::Key server;
    ASSERT_EQ(server.Create(pw::registry::HKEY_LOCAL_MACHINE,
                            std::u16string(u"Software\\Classes\\CLSID\\") + kFakeHalClsid + u"\\InprocServer32"),
              0u);
    server.SetString(u"", FAKE_HAL_PATH);
    std::filesystem::create_directories(root_ / "programfiles" / "Lumora" / "PW5150");
    // Under the leak checker: fontconfig's caches and the offscreen platform's
    // screen live as long as the program and are not the program's leaks.
    const std::filesystem::path suppressions = root_ / "lsan.supp";
    std::ofstream(suppressions) << "leak:libfontconfig.so\nleak:libqoffscreen.so\n";
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
  }

  int Run(const std::vector<std::string>& args) {
    auto child = pw::testing::ChildProcess::Spawn(PROPERTIES_PATH, args);
    const auto status = child.Wait(std::chrono::seconds(60));
    return status.value_or(-1);
  }

  struct Ran {
    int code;
    std::string said;  // what it printed, output and errors
  };
  Ran RunSaying(std::vector<std::string> args) {
    const std::filesystem::path said = root_ / "said.txt";
    args.insert(args.begin(), PROPERTIES_PATH);
    auto child = pw::testing::ChildProcess::Fork([&] {
      const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) return 126;
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(PROPERTIES_PATH, argv.data());
      return 127;
    });
    const int code = child.Wait(std::chrono::seconds(60)).value_or(-1);
    std::ifstream in(said);
    return {code, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
  }

  std::filesystem::path root_;
};

TEST_F(PropertiesProgramTest, BothPagesAreGrabbedAsPng) {
  for (const char* page : {"0", "1"}) {
    const std::string shot = (root_ / (std::string("page") + page + ".png")).string();
    ASSERT_EQ(Run({"--instance", "0", "--page", page, "--screenshot", shot}), 0) << page;
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 420);
    EXPECT_GT(image.height(), 300);
  }
}

// No in-process HAL to be had: the device page says so rather than showing placeholders.
TEST_F(PropertiesProgramTest, WithoutAHalTheDevicePageSaysThereIsNoConnection) {
  pw::registry::Key device;
  ASSERT_EQ(device.Open(pw::registry::HKEY_LOCAL_MACHINE, std::string(pw::stillimage::kClassKeyPath) + "\\0000",
                        pw::registry::KEY_WRITE),
            0u);
  device.SetString(u"INPROC_CLSID", u"{00000000-0000-0000-0000-0000000000AB}");
  const Ran ran = RunSaying({"--instance", "0", "--screenshot", (root_ / "nohal.png").string()});
  ASSERT_EQ(ran.code, 0) << ran.said;
  EXPECT_THAT(ran.said, HasSubstr("message=Error Occurred: No connection with device\n"));
  EXPECT_THAT(ran.said, HasSubstr("m_lblScnrCfgSerNumVal=\n"));
}

// --help and a wrong argument are answered before Qt starts: no display is needed.
TEST_F(PropertiesProgramTest, HelpAndBadArgumentsNeedNoDisplay) {
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(Run({"--page", "one"}), 2);
  EXPECT_EQ(Run({"--frobnicate"}), 2);
  EXPECT_EQ(Run({"--click", "apply"}), 2) << "a click needs --screenshot";
}

// A display that cannot be reached (none named, no X server where DISPLAY
// points, no compositor on WAYLAND_DISPLAY's socket) is named and the sheet
// refused (1, not Qt's abort, 134); a sheet drawn into a file needs none.
TEST_F(PropertiesProgramTest, AnUnreachableDisplayIsNamedAndOnlyTheDrawnSheetRuns) {
  const std::string dead_x = UnusedXDisplay();
  const std::string dead_wayland = StaleSocket(root_ / "wayland-gone");
  ASSERT_FALSE(dead_wayland.empty()) << std::strerror(errno);
  struct Case {
    const char* what;
    Environment environment;
    std::string words;
    bool drawn;  // also drawn into a file with the same environment
  };
  const Case cases[] = {
      {"none", {}, "DISPLAY is unset", true},
      {"X", {{"DISPLAY", dead_x}}, "cannot reach the X display '" + dead_x + "' that DISPLAY names", true},
      {"Wayland",
       {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", dead_wayland}},
       "cannot reach the Wayland display '" + dead_wayland + "': no compositor listens on " + dead_wayland,
       false},
  };
  for (const Case& c : cases) {
    SetDisplays(c.environment);
    const Ran shown = RunSaying({"--instance", "0", "--page", "1"});
    EXPECT_EQ(shown.code, 1) << c.what << "\n" << shown.said;
    EXPECT_THAT(shown.said, HasSubstr(c.words)) << c.what;
    EXPECT_THAT(shown.said, AllOf(HasSubstr("xvfb-run -a"), HasSubstr("--screenshot FILE"))) << c.what;
    if (!c.drawn) continue;
    const std::filesystem::path shot = root_ / (std::string(c.what) + ".png");
    const Ran drawn = RunSaying({"--instance", "0", "--screenshot", shot.string()});
    EXPECT_EQ(drawn.code, 0) << c.what << "\n" << drawn.said;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull()) << c.what;
  }
}

// A display that answers is taken: the program passes the check and starts
// Qt on it, also in a Wayland session whose compositor is gone (Qt then
// turns to X), and only then finds no such scanner.
TEST_F(PropertiesProgramTest, AReachableDisplayIsTaken) {
  const VirtualDisplay x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start (the project's set-up installs xvfb)";
  const std::string dead_wayland = StaleSocket(root_ / "wayland-gone");
  ASSERT_FALSE(dead_wayland.empty()) << std::strerror(errno);
  struct Case {
    const char* what;
    Environment environment;
  };
  const Case cases[] = {
      {"X", {{"DISPLAY", x.name()}}},
      {"Wayland session",
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", dead_wayland}, {"DISPLAY", x.name()}}},
  };
  for (const Case& c : cases) {
    SetDisplays(c.environment);
    const Ran ran = RunSaying({"--instance", "7"});
    EXPECT_EQ(ran.code, 1) << c.what << "\n" << ran.said;
    EXPECT_THAT(ran.said, HasSubstr("no such scanner installed")) << c.what;
    EXPECT_THAT(ran.said, Not(HasSubstr("no display"))) << c.what;
  }
}

TEST_F(PropertiesProgramTest, UnknownScannerAndBadArgumentsFail) {
  EXPECT_EQ(Run({"--name", "No such scanner"}), 1);
  EXPECT_EQ(Run({"--instance", "7"}), 1);
  EXPECT_EQ(Run({"--page", "2"}), 2);
  EXPECT_EQ(Run({"--instance", "0", "--name", "x"}), 2);
}

}  // namespace
