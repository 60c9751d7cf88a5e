// pw5150-properties as a whole: the device key, the panel library and a fake in-process HAL, both pages grabbed as PNG.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "testing/child_process.h"

namespace {

constexpr const char16_t* kFakeHalClsid = u"{5A1E0C3B-6F2D-4B8E-9C71-0D3E2F4A5B6C}";
constexpr const char16_t* kServiceClsid = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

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
  const std::filesystem::path shot = root_ / "nohal.png";
  const std::filesystem::path values = root_ / "nohal.txt";
  auto child = pw::testing::ChildProcess::Fork([&] {
    const int fd = ::open(values.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 126;
    ::execl(PROPERTIES_PATH, PROPERTIES_PATH, "--instance", "0", "--screenshot", shot.c_str(),
            static_cast<char*>(nullptr));
    return 127;
  });
  ASSERT_EQ(child.Wait(std::chrono::seconds(60)).value_or(-1), 0);
  std::ifstream in(values);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(printed.find("message=Error Occurred: No connection with device\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("m_lblScnrCfgSerNumVal=\n"), std::string::npos) << printed;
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

// Without a display the sheet is not shown but refused with a message (not
// Qt's abort, 134); a sheet drawn into a file needs no display at all.
TEST_F(PropertiesProgramTest, WithoutADisplayOnlyTheDrawnSheetRuns) {
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(Run({"--instance", "0", "--page", "1"}), 1);
  const std::filesystem::path shot = root_ / "headless.png";
  EXPECT_EQ(Run({"--instance", "0", "--screenshot", shot.string()}), 0);
  EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

TEST_F(PropertiesProgramTest, UnknownScannerAndBadArgumentsFail) {
  EXPECT_EQ(Run({"--name", "No such scanner"}), 1);
  EXPECT_EQ(Run({"--instance", "7"}), 1);
  EXPECT_EQ(Run({"--page", "2"}), 2);
  EXPECT_EQ(Run({"--instance", "0", "--name", "x"}), 2);
}

}  // namespace
