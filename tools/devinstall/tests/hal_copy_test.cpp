// pw5150-devinstall hal: the device's HAL service copy, registered as a service or as a plain local server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "bus_files.h"
#include "bus_name.h"
#include "command_line.h"
#include "hal/coclasses.h"
#include "hal_copy.h"
#include "platform/stillimage/class_key.h"
#include "program_copy.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "testing/root_snapshot.h"

namespace pw::devinstall {
namespace {

namespace fs = std::filesystem;

// AppID of coclass 0, the pair digit 0 takes.
constexpr const char* kAppIdKey = "AppID\\{E4D2D9EA-E6B8-42A5-B1C0-EA43800C3B52}";

// A copy is the program itself: a hard link, or, where the root lies on
// another file system than the program, a plain file with its bytes.
bool IsCopyOf(const fs::path& copy, const fs::path& program) {
  if (fs::is_symlink(copy) || !fs::is_regular_file(copy)) return false;
  if (fs::equivalent(copy, program)) return true;
  std::ifstream a(copy, std::ios::binary), b(program, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

int Hal(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out, errors;
  const int code = Run(args, out, errors);
  if (err != nullptr) *err = errors.str();
  return code;
}

bool HasLocalService() {
  registry::Key appid;
  std::string value;
  return appid.Open(registry::HKEY_CLASSES_ROOT, kAppIdKey, registry::KEY_READ) == win::ERROR_SUCCESS &&
         appid.GetString("LocalService", value) == win::ERROR_SUCCESS;
}

class HalCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(Hal({"install", "--simulator"}, &err), 0) << err;
  }
  fs::path DropIn() const {
    return fs::path(std::getenv("PW5150_ROOT")) / "systemd" / "system" / "pw5150hs@0000_0.service.d" / "instance.conf";
  }
};

TEST_F(HalCopyTest, TheCopyIsRegisteredAsAServiceWithItsUnitUnlessALocalServerIsAsked) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  EXPECT_TRUE(HasLocalService());
  EXPECT_TRUE(fs::exists(DropIn()));

  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000"}, &err), 0) << err;
  EXPECT_FALSE(HasLocalService());
  EXPECT_FALSE(fs::exists(DropIn()));
}

TEST_F(HalCopyTest, AMalformedCommandIsRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"hal"}, {"hal", "--instance"}, {"hal", "--instance", "0000", "--digit"}, {"hal", "--instance", "00"},
           {"hal", "--instance", "0000", "--digit", "12"}, {"hal", "--instance", "0000", "--colour", "red"}}) {
    EXPECT_EQ(Hal(args), 2) << args.size();
  }
  EXPECT_FALSE(HasLocalService());
}

// A copy is the service program as it is now: a missing program is named, and
// an upgraded one reaches every copy through refresh, not only new copies.
TEST_F(HalCopyTest, CopiesFollowTheServiceProgramAndAMissingOneIsNamed) {
  const fs::path root = std::getenv("PW5150_ROOT");
  std::string err;
  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000", "--program", (root / "gone").string()}, &err), 1);
  EXPECT_NE(err.find("the service program " + (root / "gone").string() + " is missing"), std::string::npos) << err;

  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000"}, &err), 0) << err;
  const fs::path copy = ProgramFolder() / "PW5150HS_0000_0";
  ASSERT_TRUE(IsCopyOf(copy, DefaultServiceProgram()));

  // The upgrade replaces the program file (a new file, as package managers do).
  const fs::path upgraded = root / "PW5150HS.upgraded";
  fs::copy_file(DefaultServiceProgram(), upgraded);
  std::ofstream(upgraded, std::ios::app | std::ios::binary) << '\n';  // other bytes, as a new version has
  std::ostringstream out, errors;
  ASSERT_EQ(devinstall::Run({"refresh", "--program", upgraded.string()}, out, errors), 0) << errors.str();
  EXPECT_TRUE(IsCopyOf(copy, upgraded));
  EXPECT_NE(out.str().find("refreshed " + copy.string()), std::string::npos) << out.str();
}

// What `hal` made for a scanner (the copy, its unit's drop-in and link, its
// bus files) goes with `remove`; what it shares with other scanners stays
// while they need it, and a copy can serve as soon as `hal` has run.
TEST_F(HalCopyTest, RemoveUndoesWhatHalMadeForTheScanner) {
  const fs::path root = std::getenv("PW5150_ROOT");
  std::string err;
  ASSERT_EQ(Hal({"install", "--simulator", "--serial", "SIM0002"}, &err), 0) << err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  ASSERT_EQ(Hal({"hal", "--instance", "0001", "--digit", "1"}, &err), 0) << err;
  // The buffer classes a copy's Read creates.
  registry::Key buffers;
  EXPECT_EQ(buffers.Open(registry::HKEY_CLASSES_ROOT, "CLSID\\{C289EC9A-8AE8-4068-8DF3-D45BE383F8FD}\\InprocServer32",
                         registry::KEY_READ),
            win::ERROR_SUCCESS);

  const std::string name = "com.lumora.KELHAL.C66AF9EA92B394E42BC90D414C75F743C";
  const fs::path units = root / "systemd" / "system";
  const std::vector<fs::path> made = {ProgramFolder() / "PW5150HS_0000_0", DropIn(),
                                      units / "multi-user.target.wants" / "pw5150hs@0000_0.service",
                                      root / "dbus" / "services" / (name + ".service"),
                                      root / "dbus" / "system.d" / (name + ".conf")};
  for (const fs::path& file : made) EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file;

  std::ostringstream out, errors;
  ASSERT_EQ(devinstall::Run({"remove", "--serial", "SIM0001"}, out, errors), 0) << errors.str();
  EXPECT_NE(out.str().find("removed " + (ProgramFolder() / "PW5150HS_0000_0").string()), std::string::npos) << out.str();
  for (const fs::path& file : made) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  EXPECT_FALSE(HasLocalService());
  // The other scanner's copy and the template it runs under stay.
  EXPECT_TRUE(fs::exists(ProgramFolder() / "PW5150HS_0001_1"));
  EXPECT_TRUE(fs::exists(units / "pw5150hs@.service"));
  EXPECT_TRUE(fs::exists(units / "pw5150hs@0001_1.service.d" / "instance.conf"));
}

// What the copy `name` of `instance` registered under `digit`, read back: empty
// when its class, AppID, bus files and the device's HAL_CLSID all name it.
std::string RegistrationOf(const std::string& instance, std::size_t digit) {
  const std::string name = "PW5150HS_" + instance + "_" + std::to_string(digit);
  const com::CLSID& clsid = hal::kScannerCoclasses[digit];
  std::string problems;
  const auto expect = [&](registry::RootKey root, const std::string& path, const char* value, const std::string& wanted) {
    registry::Key key;
    std::string text;
    if (key.Open(root, path, registry::KEY_READ) != win::ERROR_SUCCESS || key.GetString(value, text) != 0 ||
        text != wanted) {
      problems += path + " holds '" + text + "', not '" + wanted + "'; ";
    }
  };
  expect(registry::HKEY_CLASSES_ROOT, "CLSID\\" + com::FormatGuid(clsid) + "\\LocalServer32", "",
         (ProgramFolder() / name).string());
  expect(registry::HKEY_CLASSES_ROOT, "AppID\\" + com::FormatGuid(hal::service::AppIdOfDigit(static_cast<int>(digit))),
         "", name);
  expect(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance), "HAL_CLSID", com::FormatGuid(clsid));
  std::ifstream activation(hal::bus::ActivationFolder() / (hal::bus::BusNameOf(clsid) + ".service"));
  const std::string text(std::istreambuf_iterator<char>(activation), {});
  if (text.find("Exec=" + (ProgramFolder() / name).string()) == std::string::npos) problems += "activation: " + text;
  if (!fs::exists(hal::bus::PolicyFolder() / (hal::bus::BusNameOf(clsid) + ".conf"))) problems += "no policy; ";
  return problems;
}

// Two scanners installed and registered one after the other, as the README
// shows, take a service identity each; removing either leaves the other's
// registration whole.
TEST_F(HalCopyTest, TwoScannersKeepTheirOwnClassesAndRemovingEitherLeavesTheOther) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  ASSERT_EQ(Hal({"install", "--simulator", "--serial", "SIM0002"}, &err), 0) << err;
  ASSERT_EQ(Hal({"hal", "--instance", "0001"}, &err), 0) << err;
  EXPECT_EQ(RegistrationOf("0000", 0), "");
  EXPECT_EQ(RegistrationOf("0001", 1), "");
  // Registering a scanner again keeps the identity it has.
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  EXPECT_FALSE(fs::exists(ProgramFolder() / "PW5150HS_0000_1"));

  ASSERT_EQ(Hal({"remove", "--serial", "SIM0002"}, &err), 0) << err;
  EXPECT_EQ(RegistrationOf("0000", 0), "");
  EXPECT_FALSE(fs::exists(ProgramFolder() / "PW5150HS_0001_1"));

  // Installed again, the second scanner takes its instance and identity back;
  // then the first goes, and the second's registration stays whole.
  ASSERT_EQ(Hal({"install", "--simulator", "--serial", "SIM0002"}, &err), 0) << err;
  ASSERT_EQ(Hal({"hal", "--instance", "0001"}, &err), 0) << err;
  ASSERT_EQ(Hal({"remove", "--serial", "SIM0001"}, &err), 0) << err;
  EXPECT_EQ(RegistrationOf("0001", 1), "");
  EXPECT_FALSE(HasLocalService());  // digit 0's AppID went with its copy
}

// A digit another scanner holds, by its copy or by its device key's HAL_CLSID
// (which its clients create), is refused with the holder named, and nothing is made.
TEST_F(HalCopyTest, AnExplicitDigitAnotherScannersCopyHoldsIsRefusedNamingIt) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  ASSERT_EQ(Hal({"install", "--simulator", "--serial", "SIM0002"}, &err), 0) << err;
  EXPECT_EQ(Hal({"hal", "--instance", "0001", "--digit", "0"}, &err), 1);
  EXPECT_EQ(err, "pw5150-devinstall: digit 0 is held by PW5150HS_0000_0, the copy of the scanner SIM0001 "
                 "(instance 0000): leave --digit out, or name a free one such as 1\n");
  EXPECT_FALSE(fs::exists(ProgramFolder() / "PW5150HS_0001_0"));
  EXPECT_EQ(RegistrationOf("0000", 0), "");

  registry::Key second;
  ASSERT_EQ(second.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0001"), registry::KEY_ALL_ACCESS), 0);
  ASSERT_EQ(second.SetString("HAL_CLSID", com::FormatGuid(hal::kScannerCoclasses[2])), 0);
  EXPECT_EQ(Hal({"hal", "--instance", "0000", "--digit", "2"}, &err), 1);
  EXPECT_THAT(err, ::testing::HasSubstr("digit 2 is held by PW5150HS_0001_2, the copy of the scanner SIM0002"));
  EXPECT_EQ(RegistrationOf("0000", 0), "");
}

// A copy run by hand under a digit another copy holds fails before it writes
// anything, and neither its failure nor its unregistration touches the
// holder's keys and files.
TEST_F(HalCopyTest, AFailingRegistrationLeavesAnotherCopysKeysAndFilesWhole) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  const fs::path intruder = ProgramFolder() / "PW5150HS_0007_0";
  fs::copy_file(ProgramFolder() / "PW5150HS_0000_0", intruder);
  const fs::path log = fs::path(std::getenv("PW5150_ROOT")) / "intruder.log";
  const auto run = [&](const char* which) {
    const int status = std::system(("'" + intruder.string() + "' " + which + " >'" + log.string() + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("-Service"), 183);  // ERROR_ALREADY_EXISTS, as the exit code keeps it
  std::ifstream text(log);
  EXPECT_THAT(std::string(std::istreambuf_iterator<char>(text), {}),
              ::testing::HasSubstr("registered for the program copy PW5150HS_0000_0"));
  EXPECT_EQ(RegistrationOf("0000", 0), "");
  EXPECT_TRUE(HasLocalService());
  EXPECT_TRUE(fs::exists(DropIn()));

  EXPECT_EQ(run("-UnregServer"), 0);
  EXPECT_EQ(RegistrationOf("0000", 0), "");
  EXPECT_TRUE(HasLocalService());
}

// A copy for an instance no device has could never register: nothing is made
// for it, and `remove` has nothing to take away.
TEST_F(HalCopyTest, ACopyForAnInstanceWithoutDeviceIsRefusedWithNothingMade) {
  const fs::path root = std::getenv("PW5150_ROOT");
  std::string err;
  EXPECT_EQ(Hal({"hal", "--instance", "0007"}, &err), 1);
  EXPECT_EQ(err, "pw5150-devinstall: no installed device has instance 0007 (`pw5150-devinstall list` shows them)\n");
  EXPECT_FALSE(fs::exists(ProgramFolder() / "PW5150HS_0007_0"));
  EXPECT_FALSE(fs::exists(root / "systemd"));
  EXPECT_FALSE(fs::exists(root / "dbus" / "services"));
  EXPECT_FALSE(HasLocalService());
}

TEST_F(HalCopyTest, RefreshingAnUnchangedCopyLeavesNothingBehind) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000"}, &err), 0) << err;
  std::ostringstream out, errors;
  ASSERT_EQ(devinstall::Run({"refresh"}, out, errors), 0) << errors.str();
  EXPECT_NE(out.str().find("refreshed"), std::string::npos) << out.str();
  for (const fs::directory_entry& entry : fs::directory_iterator(ProgramFolder())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
  EXPECT_TRUE(IsCopyOf(ProgramFolder() / "PW5150HS_0000_0", DefaultServiceProgram()));
}

// A file system mounted over a folder for as long as it lives: a small tmpfs,
// or the folder itself bound over itself read-only, as a read-only /var/lib.
class MountOver {
 public:
  enum class Kind { SmallDisk, ReadOnly };
  MountOver(const fs::path& folder, Kind kind) : folder_(folder) {
    const bool mounted = kind == Kind::SmallDisk
                             ? ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m") == 0
                             : ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!mounted) {
      error_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (kind == Kind::ReadOnly &&
        ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      error_ = std::strerror(errno);
    }
  }
  MountOver(const MountOver&) = delete;
  MountOver& operator=(const MountOver&) = delete;
  ~MountOver() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  // Empty when mounted, else why not.
  const std::string& error() const { return error_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

// A program folder too small for the copy (the service program is several
// MiB): the words name the full disk, no half-written copy stays, and a copy
// being refreshed stays as it was.
TEST_F(HalCopyTest, AFullDiskIsNamedAndNoHalfWrittenCopyStays) {
  using ::testing::HasSubstr;
  const fs::path folder = ProgramFolder();
  fs::create_directories(folder);
  const MountOver disk(folder, MountOver::Kind::SmallDisk);
  ASSERT_EQ(disk.error(), "") << "a 1 MiB tmpfs cannot be mounted (the test runs as root, as CI does)";
  const fs::path earlier = folder / "PW5150HS_0001_0";
  std::ofstream(earlier) << "an earlier copy";
  const std::string needed = std::to_string(fs::file_size(DefaultServiceProgram()) / 1024) + " KiB needed)";
  struct Case {
    std::vector<std::string> args;
    fs::path copy;
  };
  for (const Case& c : {Case{{"hal", "--local-server", "--instance", "0000"}, folder / "PW5150HS_0000_0"},
                        Case{{"refresh"}, earlier}}) {
    std::string err;
    EXPECT_EQ(Hal(c.args, &err), 1) << c.args[0] << ": " << err;
    EXPECT_THAT(err, HasSubstr("cannot make " + c.copy.string() + ": the disk is full (")) << c.args[0];
    EXPECT_THAT(err, HasSubstr(" KiB free, " + needed)) << c.args[0];
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::ElementsAre(earlier.filename().string())) << c.args[0];
  }
  const auto text = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(text(earlier), "an earlier copy");

  // A program that fits is copied across the file systems whole, with its permissions.
  const fs::path small = fs::path(std::getenv("PW5150_ROOT")) / "small-program";
  std::ofstream(small) << "a program that fits";
  fs::permissions(small, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  std::ostringstream out, errors;
  ASSERT_EQ(devinstall::Run({"refresh", "--program", small.string()}, out, errors), 0) << errors.str();
  EXPECT_EQ(text(earlier), "a program that fits");
  EXPECT_EQ(fs::status(earlier).permissions(), fs::status(small).permissions());
}

bool HasBufferClasses() {
  registry::Key buffers;
  return buffers.Open(registry::HKEY_CLASSES_ROOT, "CLSID\\{C289EC9A-8AE8-4068-8DF3-D45BE383F8FD}",
                      registry::KEY_READ) == win::ERROR_SUCCESS;
}

// A hal that fails leaves what it found: a first one leaves nothing (no copy,
// class, unit or bus file, nor the empty keys and folders made for them), and one over a working registration leaves that
// registration whole, so that the scanner's clients still reach its copy. The
// words name what the copy's exit code means and what the copy said.
TEST_F(HalCopyTest, AFailedHalLeavesWhatItFound) {
  using ::testing::HasSubstr;
  const fs::path broken = fs::path(std::getenv("PW5150_ROOT")) / "PW5150HS.broken";
  std::ofstream(broken) << "no program";
  const fs::path activation = hal::bus::ActivationFolder();
  fs::create_directories(activation);
  const std::string copy = (ProgramFolder() / "PW5150HS_0000_0").string();
  struct Failure {
    const char* what;
    std::vector<std::string> args;
    bool read_only_bus;
    std::string words;
  };
  const Failure failures[] = {
      {"a program that cannot start", {"--program", broken.string()}, false,
       copy + " -Service ended with 127: the program could not be started; name the HAL service program PW5150HS "
              "with --program, or install the stack; "},
      {"a read-only folder of activation files", {}, true,
       copy + " -Service ended with 5: a step of it failed or was refused (E_FAIL or access denied): its AppID "
              "or class keys, its service unit, its bus files or the device values could not be written or removed "
              "(the copy said: PW5150HS_0000_0: Could not write the bus files of the copy's bus name (" +
           (activation / (hal::bus::BusNameOf(hal::kScannerCoclasses[0]) + ".service")).string()},
  };
  const auto fail = [&](const Failure& failure) {
    std::optional<MountOver> read_only;
    if (failure.read_only_bus) {
      read_only.emplace(activation, MountOver::Kind::ReadOnly);
      EXPECT_EQ(read_only->error(), "") << "the folder cannot be made read-only (the test runs as root, as CI does)";
    }
    std::vector<std::string> args{"hal", "--instance", "0000"};
    args.insert(args.end(), failure.args.begin(), failure.args.end());
    std::string err;
    EXPECT_EQ(Hal(args, &err), 1) << err;
    EXPECT_THAT(err, HasSubstr(failure.words));
    return err;
  };
  const fs::path policy = hal::bus::PolicyFolder() / (hal::bus::BusNameOf(hal::kScannerCoclasses[0]) + ".conf");
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    // Not even the empty keys and folders made on the way.
    const std::string found = pw::testing::RootSnapshot();
    EXPECT_THAT(fail(failure), HasSubstr("; nothing of it stays\n"));
    EXPECT_EQ(pw::testing::RootSnapshot(), found);
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    EXPECT_FALSE(HasBufferClasses());
    EXPECT_FALSE(HasLocalService());
    registry::Key coclass;
    EXPECT_EQ(coclass.Open(registry::HKEY_CLASSES_ROOT, "CLSID\\" + com::FormatGuid(hal::kScannerCoclasses[0]),
                           registry::KEY_READ),
              win::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(DropIn()));
    EXPECT_TRUE(fs::is_empty(activation));
    EXPECT_FALSE(fs::exists(policy));
  }

  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    EXPECT_THAT(fail(failure), HasSubstr("; the copy and its registration stay as they were\n"));
    EXPECT_EQ(RegistrationOf("0000", 0), "");
    EXPECT_TRUE(HasLocalService());
    EXPECT_TRUE(fs::exists(DropIn()));
    EXPECT_TRUE(HasBufferClasses());
    EXPECT_TRUE(IsCopyOf(copy, DefaultServiceProgram()));
    EXPECT_FALSE(fs::exists(ProgramFolder() / ".PW5150HS_0000_0.old"));
  }
}

// The digit a copy takes by default, its instance's last, may be another
// scanner's already: the copy takes the next free one, and both scanners'
// registrations stay whole.
TEST_F(HalCopyTest, AnInstanceEndingInAnotherScannersDigitTakesTheNextFreeOne) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  ASSERT_EQ(Hal({"install", "--simulator", "--serial", "SIM0002", "--instance", "0010"}, &err), 0) << err;
  ASSERT_EQ(Hal({"hal", "--instance", "0010"}, &err), 0) << err;
  EXPECT_EQ(RegistrationOf("0000", 0), "");
  EXPECT_EQ(RegistrationOf("0010", 1), "");
}

// On the system, registration writes no file below /usr: the activation files
// go under /var/lib/pw5150, and a snippet beside the policies in /etc names
// their folder to the system bus, which reads none of its own there.
TEST(HalBusFiles, TheSystemsFilesGoUnderEtcAndVarLibAndTheBusIsToldWhere) {
  const std::string root = std::getenv("PW5150_ROOT");
  ::unsetenv("PW5150_ROOT");
  const fs::path activation = hal::bus::ActivationFolder();
  const fs::path policies = hal::bus::PolicyFolder();
  const fs::path snippet = hal::service::ServiceFolderConfigFile();
  ::setenv("PW5150_ROOT", root.c_str(), 1);
  EXPECT_EQ(activation, "/var/lib/pw5150/dbus/system-services");
  EXPECT_EQ(policies, "/etc/dbus-1/system.d");
  EXPECT_EQ(snippet, "/etc/dbus-1/system.d/pw5150-services.conf");
  EXPECT_NE(hal::service::ServiceFolderConfigText(activation).find(
                "<servicedir>/var/lib/pw5150/dbus/system-services</servicedir>"),
            std::string::npos);
}

}  // namespace
}  // namespace pw::devinstall
