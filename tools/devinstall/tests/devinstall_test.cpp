// pw5150-devinstall's commands against the test's own registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/registry/registry.h"
#include "platform/root.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/kept_object.h"
#include "shared_objects.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"
#include "support/util/file_version.h"
#include "support/util/search_path.h"
#include "testing/program_copy.h"
#include "testing/reach.h"

namespace pw::devinstall {
namespace {

// What one in-process run of the tool returned and printed.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the command inside the test process with captured streams, so each case checks the exit
// code and the text without starting a program.
Outcome Devinstall(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

// Distinct "<no key>" and "<no value>" results let a missing key and a missing value each fail an
// EXPECT_EQ with a readable difference.
std::string Value(const std::string& instance, const char* name) {
  registry::Key key;
  std::string value;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance)) != win::ERROR_SUCCESS) return "<no key>";
  if (key.GetString(name, value) != win::ERROR_SUCCESS) return "<no value>";
  return value;
}

using DevinstallTest = ::testing::Test;

// One lifecycle: the first install takes instance 0000 and writes its device key, then a duplicate
// install is refused, more scanners are added, then listed, then removed, and a freed number is
// reused.
TEST_F(DevinstallTest, InstallListRemove) {
  Outcome result = Devinstall({"install", "--simulator", "--twain-ds", "/opt/pw5150/twain/PW5150DS.so"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("installed 0000"), std::string::npos) << result.out;
  const std::string path = "\\\\?\\usb#vid_f0e5&pid_5150#SIM0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
  EXPECT_EQ(Value("0000", "SymbolicName"), path);
  EXPECT_EQ(Value("0000", "DeviceInstanceID"), "USB\\VID_F0E5&PID_5150\\SIM0001");
  EXPECT_EQ(Value("0000", "FriendlyName"), "Quillon Pagewell 5150");
  EXPECT_EQ(Value("0000", "DeviceBackend"), "simulator");
  EXPECT_EQ(Value("0000", "HAL_MODEL"), "PW5150");
  EXPECT_EQ(Value("0000", "TWAIN_DS_PATH"), "/opt/pw5150/twain/PW5150DS.so");
  // Unnamed, the 64-bit data source is the stack's own, whose version the panel shows.
  const std::string data_source = Value("0000", "TWAIN_64_PATH");
  EXPECT_TRUE(data_source.ends_with("/libPW5150DS.so")) << data_source;
  // The version string is four decimal numbers separated by ", ".
  EXPECT_THAT(support::GetFileVersionString(data_source), ::testing::MatchesRegex("[0-9]+, [0-9]+, [0-9]+, [0-9]+"));
  // What the property sheet needs: the panel, the in-process HAL and the panel's program folder.
  EXPECT_EQ(Value("0000", "CONFIG_UI"), "libPW5150ZR.so");
  EXPECT_EQ(Value("0000", "INPROC_CLSID"), "{0EAC82D6-929F-44A7-9605-ACF422102D9C}");
  EXPECT_TRUE(std::filesystem::is_directory(support::ProgramFilesFolder() / "Lumora" / "PW5150"));
  {
    registry::Key key;
    // 99 is a marker, so a read that writes nothing cannot pass as 0.
    std::uint32_t uninstalled = 99;
    ASSERT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000")), win::ERROR_SUCCESS);
    EXPECT_EQ(key.GetDword("Uninstalled", uninstalled), win::ERROR_SUCCESS);
    EXPECT_EQ(uninstalled, 0u);
  }
  // The ISIS driver's machine values, in the 32-bit view its 32-bit build reads.
  {
    registry::Key isis;
    std::string value;
    // KEY_WOW64_32KEY opens the 32-bit view, where the values are expected.
    ASSERT_EQ(isis.Open(registry::HKEY_LOCAL_MACHINE, "Software\\TavroData\\TWAIN",
                        registry::KEY_READ | registry::KEY_WOW64_32KEY),
              win::ERROR_SUCCESS);
    EXPECT_EQ(isis.GetString("TESTNTFS", value), win::ERROR_SUCCESS);
    EXPECT_EQ(value, "OK");
    EXPECT_EQ(isis.GetString("ISISDS", value), win::ERROR_SUCCESS);
    EXPECT_NE(value.find("/VEVEVEZ/SCANDRV/PW5150/erstring.ini"), std::string::npos) << value;
  }

  // The model's base scan profile for the button-scan application.
  const std::filesystem::path profile = std::filesystem::path(std::getenv("PW5150_ROOT")) / "programfiles" /
                                        "Lumora" / "Quickpress 4.0" / "Profiles" / "Quillon Pagewell 5150.qp";
  EXPECT_TRUE(std::filesystem::is_regular_file(profile));

  // The same simulator serial again exits with 1 and names the instance that has it.
  result = Devinstall({"install", "--simulator"});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("installed already as instance 0000"), std::string::npos) << result.err;

  // A second scanner of the model gets the numbered name.
  ASSERT_EQ(Devinstall({"install", "--simulator", "--serial", "SIM0002"}).code, 0);
  EXPECT_EQ(Value("0001", "FriendlyName"), "Quillon Pagewell 5150 #2");
  // Vendor and product given in hex, with or without 0x, show up lower-case in the path ("11F3"
  // becomes "pid_11f3"), while the serial keeps its case.
  result = Devinstall({"install", "--usb", "--vendor", "0x04c5", "--product", "11F3", "--serial", "A1b2", "--name", "Desk"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Value("0002", "SymbolicName"), "\\\\?\\usb#vid_04c5&pid_11f3#A1b2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
  // A --usb install records the libusb backend.
  EXPECT_EQ(Value("0002", "DeviceBackend"), "libusb");

  result = Devinstall({"list"});
  ASSERT_EQ(result.code, 0);
  // Each line is instance, backend, attach state, path and quoted name, separated by two spaces,
  // in instance order.
  EXPECT_EQ(result.out,
            "0000  simulator  not attached  " + path + "  \"Quillon Pagewell 5150\"\n"
            "0001  simulator  not attached  \\\\?\\usb#vid_f0e5&pid_5150#SIM0002#{6bdd1fc6-810f-11d0-bec7-08002be2092f}  "
            "\"Quillon Pagewell 5150 #2\"\n"
            "0002  libusb  not attached  \\\\?\\usb#vid_04c5&pid_11f3#A1b2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}  \"Desk\"\n");

  result = Devinstall({"remove", "--serial", "SIM0001"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "removed 0000\n");
  EXPECT_EQ(Value("0000", "SymbolicName"), "<no key>");
  // The path is given in upper case and still matches the stored lower-case path.
  ASSERT_EQ(Devinstall({"remove", "--path", "\\\\?\\USB#VID_04C5&PID_11F3#A1b2#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"}).code, 0);
  // A second remove of a serial that is gone exits with 1.
  EXPECT_EQ(Devinstall({"remove", "--serial", "SIM0001"}).code, 1);

  // The freed number is used again.
  ASSERT_EQ(Devinstall({"install", "--simulator", "--serial", "SIM0003"}).code, 0);
  // 0000 is the lowest free number after the removal, so the new scanner takes it.
  EXPECT_EQ(Value("0000", "SymbolicName").find("SIM0003") != std::string::npos, true);
}

// A key whose SymbolicName does not parse is shown as skipped, still occupies its number, and can
// be removed by instance.
TEST_F(DevinstallTest, BrokenKeysAreListedAndCanBeRemoved) {
  {
    registry::Key key;
    ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000")), win::ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("SymbolicName", "garbage"), win::ERROR_SUCCESS);
  }
  Outcome result = Devinstall({"list"});
  EXPECT_NE(result.out.find("0000  skipped: SymbolicName is not a still-image USB device path"), std::string::npos)
      << result.out;
  // Its number stays taken until it is removed.
  ASSERT_EQ(Devinstall({"install"}).code, 0);
  EXPECT_NE(Value("0001", "SymbolicName"), "<no key>");
  // An explicit instance that is already taken is refused with exit code 1.
  EXPECT_EQ(Devinstall({"install", "--serial", "X", "--instance", "0001"}).code, 1);
  EXPECT_EQ(Devinstall({"remove", "--instance", "0000"}).out, "removed 0000\n");
  EXPECT_EQ(Devinstall({"list"}).out.find("skipped"), std::string::npos);
}

TEST_F(DevinstallTest, BadCommandLinesChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // Exit code 2 marks command-line errors, which also print the usage; 1 marks values that are
  // refused once parsed. For example, "12" parses but is not four decimal digits.
  const Case cases[] = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"install", "--usb"}, 2, "needs its --serial"},
      {{"install", "--simulator", "--usb", "--serial", "A"}, 2, "choose --simulator or --usb"},
      {{"install", "--vendor", "zz"}, 2, "--vendor: needs 1 to 4 hexadecimal digits"},
      {{"install", "--product", "12345"}, 2, "--product: needs"},
      {{"install", "--serial"}, 2, "--serial needs a value"},
      {{"install", "--serial", "A", "--serial", "B"}, 2, "given twice"},
      {{"install", "extra"}, 2, "unexpected argument 'extra'"},
      {{"install", "--serial", "a#b"}, 1, "the serial must have"},
      {{"install", "--serial", "../../etc"}, 1, "the serial must have"},
      {{"install", "--instance", "12"}, 1, "four decimal digits"},
      {{"list", "--all"}, 2, "unknown option '--all'"},
      {{"remove"}, 2, "exactly one of"},
      {{"remove", "--serial", "A", "--instance", "0000"}, 2, "exactly one of"},
      {{"remove", "--instance", "../x"}, 1, "four decimal digits"},
  };
  for (const Case& c : cases) {
    const Outcome result = Devinstall(c.args);
    EXPECT_EQ(result.code, c.code) << c.says;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    if (c.code == 2) {
      EXPECT_NE(result.err.find("usage: pw5150-devinstall"), std::string::npos) << c.says;
    }
  }
  // None of the bad command lines installed anything.
  EXPECT_EQ(Devinstall({"list"}).out, "no devices installed\n");
  // Every listed command prints its usage and exits 0 when given --help.
  for (const char* command : {"install", "list", "remove", "hal", "refresh", "bus-config"}) {
    const Outcome help = Devinstall({command, "--help"});
    EXPECT_EQ(help.code, 0) << command;
    EXPECT_NE(help.out.find("usage: pw5150-devinstall"), std::string::npos) << command;
  }
  EXPECT_EQ(Devinstall({"--help"}).code, 0);
}

// An account that may not change the machine's registry hears that installing
// needs root, not a bare error number.
// A forged lock once stayed as it was through the boot step, or failed it
// with "(error 6)" alone; it is made anew, and the step says which and why.
TEST_F(DevinstallTest, TheBootStepMakesAnewWhatIsNotTheSharedObjectsAndSaysSo) {
  ASSERT_EQ(Devinstall({"install", "--simulator", "--serial", "FORGED1"}).code, 0);
  const std::string path = platform::stillimage::BuildDevicePath({0xF0E5, 0x5150, "FORGED1"});
  const SharedObjectNames names = SharedObjectsOf(path);
  std::string ignored;
  // Both lock names are taken first by manual-reset, set events. The boot step must find these and
  // replace them.
  platform::sync::EventOptions manual_set{platform::sync::ResetMode::Manual, true};
  ASSERT_TRUE(platform::sync::MakeKeptObject(names.device_lock, manual_set, ignored));
  ASSERT_TRUE(platform::sync::MakeKeptObject(names.access_lock, manual_set, ignored));
  Outcome boot = Devinstall({"objects"});
  EXPECT_EQ(boot.code, 0) << boot.err;
  // Each replaced name is reported with its own reason: the device lock because it is an event,
  // the access lock because it is no lock.
  for (const auto& [name, why] : {std::pair{names.device_lock, "it is an event"}, std::pair{names.access_lock, "it is no lock"}}) {
    EXPECT_THAT(boot.err, ::testing::HasSubstr(name + " in " +
                                                (platform::AreaFolder(platform::Area::Objects) / "global").string() +
                                                " was not what the stack makes (" + why + "): made anew"));
  }
  // A second boot step finds the right objects and says nothing.
  boot = Devinstall({"objects"});
  EXPECT_EQ(boot.code, 0) << boot.err;
  EXPECT_EQ(boot.err, "");
}

// With the shared folder refused, `install` and `objects` said only "(error 5)".
TEST_F(DevinstallTest, ARefusedSharedFolderIsNamedWithWhatIsWrongAndWhatRootRuns) {
  // Only root can give the folder to another account or replace it, so the case skips otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another account";
  ASSERT_EQ(Devinstall({"install", "--simulator", "--serial", "REFUSED1"}).code, 0);
  const std::filesystem::path global = platform::AreaFolder(platform::Area::Objects) / "global";
  const std::filesystem::path aside = global.string() + ".aside";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a link", [&] { std::filesystem::rename(global, aside); std::filesystem::create_directory_symlink(aside, global); },
       "it is a symbolic link"},
      {"another account's", [&] { ASSERT_EQ(::chown(global.c_str(), 65534, 65534), 0); },
       "it belongs to the account 65534, not to root"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    c.spoil();
    // A distinct serial per case keeps `install` from being refused as already installed, before
    // it ever reaches the folder check.
    const std::string serial = "REFUSED2" + std::to_string(i);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"objects"}, std::vector<std::string>{"install", "--simulator", "--serial", serial}}) {
      const Outcome refused = Devinstall(command);
      EXPECT_EQ(refused.code, 1);
      EXPECT_THAT(refused.err, ::testing::HasSubstr("the folder of shared objects " + global.string() +
                                                     " is refused: " + c.said));
      EXPECT_THAT(refused.err, ::testing::HasSubstr("sudo pw5150-devinstall objects"));
      // The message must explain the problem instead of showing only the bare error number 5.
      EXPECT_THAT(refused.err, ::testing::Not(::testing::HasSubstr("error 5")));
    }
    std::error_code ignored;
    // `remove` deletes a link without following it, or deletes the folder when it is empty.
    std::filesystem::remove(global, ignored);  // the link, or the folder given away
    std::filesystem::remove_all(global, ignored);
    std::filesystem::remove_all(aside, ignored);
    // `objects` makes the folder anew, so the next case starts from a good one.
    EXPECT_EQ(Devinstall({"objects"}).code, 0);
  }
}

TEST_F(DevinstallTest, AnAccountWithoutTheRightIsToldThatInstallingNeedsRoot) {
  // The first list makes the registry folder, which the child later finds read-only or owned by
  // root.
  ASSERT_EQ(Devinstall({"list"}).code, 0);  // the registry folder exists, as root made it
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  const std::filesystem::path registry = root / "registry";
  // Readable by every account, as the installed registry folder is.
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  // The other account runs a copy, with the in-process servers "inproc" finds beside it:
  // the build tree may be closed to that account.
  pw::testing::ProgramCopy copy;
  // A copy of the program and its in-process servers is placed where the other account can reach
  // it.
  ASSERT_NO_THROW(copy = pw::testing::CopyForAnotherAccount(PW5150_DEVINSTALL_PROGRAM, root / "other-account",
                                                            {PW5150IP_LIBRARY, PW_VBUFFER_SERVER}));
  // The copy's folder replaces any LD_LIBRARY_PATH, so the child loads the libraries placed beside
  // it.
  const std::string libraries = "LD_LIBRARY_PATH=" + copy.folder.string();
  for (const char* command : {"install", "inproc"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> words{copy.program.string(), command};
    // A serial nothing holds: a scanner installed already is named as such first.
    if (std::string(command) == "install") words.insert(words.end(), {"--simulator", "--serial", "NEEDSROOT1"});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{libraries};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // rfind(prefix, 0) == 0 is a prefix test; it drops the inherited LD_LIBRARY_PATH entry.
      if (std::string(*entry).rfind("LD_LIBRARY_PATH=", 0) != 0) environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int pipe_fds[2];
    // The pipe carries only the child's stderr, where the tool writes its refusal.
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      ::dup2(pipe_fds[1], STDERR_FILENO);
      // As root the child becomes an ordinary account; otherwise the folder is
      // made read-only for the account the test runs as.
      const bool dropped = ::geteuid() == 0 ? ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0
                                            : ::chmod(registry.c_str(), 0555) == 0;
      if (!dropped) {
        // Exit codes 99 (dropping the rights failed) and 98 (exec failed) differ from the 1 the
        // test expects, so setup failures never pass as refusals.
        std::perror(::geteuid() == 0 ? "cannot become uid 65534" : "cannot make the registry folder read-only");
        ::_exit(99);
      }
      ::execve(argv[0], argv.data(), envp.data());
      const int error = errno;
      // Names the folder or file this account cannot reach; when there is none, the exec errno is
      // shown instead.
      const std::string why = pw::testing::WhyThisAccountCannotReach(argv[0]);
      std::fprintf(stderr, "cannot run %s: %s\n", argv[0], why.empty() ? std::strerror(error) : why.c_str());
      ::_exit(98);
    }
    ::close(pipe_fds[1]);
    std::string said;
    char buffer[512];
    // Reads until end of file, which comes once the child's end closes, because the parent closed
    // its own write end above.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    // The child is reaped only after its output is drained, so it never blocks on a full pipe.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(registry.c_str(), 0755);
    // Exit code 1 alone, together with the text below, shows the tool refused for lack of rights
    // rather than failing in setup.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << said;
    EXPECT_NE(said.find("installing needs root"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace pw::devinstall
