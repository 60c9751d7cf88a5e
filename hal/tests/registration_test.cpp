// Registration of a program copy: a golden dump of the keys, values and bus files it writes, and what unregistration leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bus_files.h"
#include "bus_name.h"
#include "fake_systemctl.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "recording_log.h"
#include "registrar.h"
#include "support/log/log_holder.h"
#include "testing/root_snapshot.h"

namespace pw::hal::service {

using namespace registry;  // NOLINT: the key rights
using namespace win;       // NOLINT: the error codes
namespace {

using registry::Key;

// The UTF-8 form of a UTF-16 text, or "?" when it does not convert.
std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or("?"); }

// Every key below `path` with its values, depth first, subkeys in name order.
void Dump(const Key& parent, const std::u16string& path, std::ostringstream& out) {
  // Opens the key read-only, and a missing key prints one "missing" line and ends that branch. A
  // string prints its byte size, terminator included, and the text up to the first NUL, so
  // "PW5150HS_0000_4", 15 characters, prints as sz(32). A 4-byte DWORD prints as a little-endian
  // number, and any other type prints only its type code.
  Key key;
  if (key.Open(parent, path, KEY_READ) != ERROR_SUCCESS) {
    out << "[" << U8(path) << "] missing\n";
    return;
  }
  out << "[" << U8(path) << "]\n";
  std::u16string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  for (std::uint32_t i = 0; key.EnumValue(i, name, &type, &data) == ERROR_SUCCESS; ++i) {
    out << "  " << (name.empty() ? "@" : U8(name)) << " = ";
    if (type == REG_SZ) {
      std::u16string text(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
      out << "sz(" << data.size() << ") " << U8(text.substr(0, text.find(u'\0'))) << "\n";
    } else if (type == REG_DWORD && data.size() == 4) {
      out << "dword " << (data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24) << "\n";
    } else {
      out << "type " << type << "\n";
    }
  }
  std::vector<std::u16string> children;
  // Child names are gathered before any child is dumped, and each child is opened again from
  // parent by its full path.
  for (std::uint32_t i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i) children.push_back(name);
  for (const auto& child : children) Dump(parent, path + u"\\" + child, out);
}

// Returns the whole file as text. A file that cannot be opened gives an empty string, which
// matches none of the golden texts.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test starts from copy digit 4, instance 0000, and an existing device key, which
// registration's last step needs.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_ = *ParseProgramCopy(u"/opt/pw5150/PW5150HS_0000_4");
    Key device;
    ASSERT_EQ(device.Create(registry::HKEY_LOCAL_MACHINE, copy_.device_key_path), ERROR_SUCCESS);
  }

  // What "RegServer" (or "Service") does: the AppID, then the server's keys and files.
  com::HRESULT Register(Scope scope, bool as_service) {
    // The AppID is registered first. The server step runs only when that succeeded, and the first
    // failure is returned.
    const com::HRESULT hr = RegisterAppId(copy_, scope, as_service, u"/opt/pw5150/PW5150HS_0000_4");
    return com::FAILED(hr) ? hr : RegisterServer(copy_, scope, u"/opt/pw5150/PW5150HS_0000_4");
  }

  // Dumps the five class-root trees and then the device key, in a fixed order so that the result
  // compares with one golden text.
  std::string DumpAll() {
    std::ostringstream out;
    for (const auto* path : {u"AppID\\{FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}", u"AppID\\PW5150HS_0000_4.EXE",
                             u"KELHALPW5150Service.KELHALPW5150_4", u"KELHALPW5150Service.KELHALPW5150_4.1",
                             u"CLSID\\{99814110-AC29-4061-9405-72EB4E9EF0B3}"}) {
      Dump(registry::HKEY_CLASSES_ROOT, path, out);
    }
    Dump(registry::HKEY_LOCAL_MACHINE, copy_.device_key_path, out);
    return out.str();
  }

  ProgramCopy copy_;
};

// String sizes are UTF-16 bytes including the terminator. A braced GUID of 38 characters is
// sz(78), and "KELHALPW5150_4 Class", 20 characters, is sz(42). Implemented Categories and its
// child hold no values. The device key's values are what registration writes into it.
constexpr const char* kGoldenKeys = R"([AppID\{FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}]
  @ = sz(32) PW5150HS_0000_4
[AppID\PW5150HS_0000_4.EXE]
  AppID = sz(78) {FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}
[KELHALPW5150Service.KELHALPW5150_4]
  @ = sz(42) KELHALPW5150_4 Class
[KELHALPW5150Service.KELHALPW5150_4\CLSID]
  @ = sz(78) {99814110-AC29-4061-9405-72EB4E9EF0B3}
[KELHALPW5150Service.KELHALPW5150_4\CurVer]
  @ = sz(74) KELHALPW5150Service.KELHALPW5150_4.1
[KELHALPW5150Service.KELHALPW5150_4.1]
  @ = sz(42) KELHALPW5150_4 Class
[KELHALPW5150Service.KELHALPW5150_4.1\CLSID]
  @ = sz(78) {99814110-AC29-4061-9405-72EB4E9EF0B3}
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}]
  @ = sz(42) KELHALPW5150_4 Class
  AppID = sz(78) {FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}\Implemented Categories]
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}\Implemented Categories\{011892E1-ADAA-4936-865A-2DBDE9AB0CFC}]
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}\LocalServer32]
  @ = sz(56) /opt/pw5150/PW5150HS_0000_4
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}\ProgID]
  @ = sz(74) KELHALPW5150Service.KELHALPW5150_4.1
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}\TypeLib]
  @ = sz(78) {FEAD06EF-2E68-4E62-9139-99E71764F44D}
[CLSID\{99814110-AC29-4061-9405-72EB4E9EF0B3}\VersionIndependentProgID]
  @ = sz(70) KELHALPW5150Service.KELHALPW5150_4
[SYSTEM\CurrentControlSet\Control\Class\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\0000]
  HAL_CLSID = sz(78) {99814110-AC29-4061-9405-72EB4E9EF0B3}
  INPROC_CLSID = sz(78) {0EAC82D6-929F-44A7-9605-ACF422102D9C}
  CONFIG_UI = sz(30) libPW5150ZR.so
  WIA_DRIVER = sz(30) PW5150WIAT.DLL
  WIA_UI = sz(28) PW5150WUI.DLL
  FIRMWARE_UPDATER = sz(26) KELFWUpd.exe
  COLOR_QA = sz(24) ColorQA.xml
  STI_ESC = dword 0
  IMAGE_PROCESSING = sz(10) OEM1
)";

// The D-Bus activation file. The name is the one BusNameOf makes from the CLSID, here a C followed
// by its 32 hex digits, and Exec is the program path given to registration.
constexpr const char* kGoldenActivation = R"([D-BUS Service]
Name=com.lumora.KELHAL.C99814110AC294061940572EB4E9EF0B3
Exec=/opt/pw5150/PW5150HS_0000_4
)";

// The bus policy: only root may own the name, and any sender may send to it.
constexpr const char* kGoldenPolicy = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="root">
    <allow own="com.lumora.KELHAL.C99814110AC294061940572EB4E9EF0B3"/>
  </policy>
  <policy context="default">
    <allow send_destination="com.lumora.KELHAL.C99814110AC294061940572EB4E9EF0B3"/>
  </policy>
</busconfig>
)";

// A machine registration that is not a service matches the golden keys and writes both bus files.
TEST_F(RegistrationTest, RegServerWritesTheGoldenKeysValuesAndBusFiles) {
  ASSERT_EQ(Register(Scope::Machine, false), com::S_OK);
  EXPECT_EQ(DumpAll(), kGoldenKeys);
  const std::string name = bus::BusNameOf(copy_.clsid);
  EXPECT_EQ(ReadText(bus::ActivationFolder() / (name + ".service")), kGoldenActivation);
  EXPECT_EQ(ReadText(bus::PolicyFolder() / (name + ".conf")), kGoldenPolicy);
}

TEST_F(RegistrationTest, UnregServerRemovesTheKeysAndBusFilesAndLeavesTheDeviceValues) {
  // Registering as a service first shows that a later plain registration clears what the service
  // registration and a stale subkey left, since the dump again matches the golden keys.
  ASSERT_EQ(Register(Scope::Machine, true), com::S_OK);
  // A stale key below the coclass goes with a new registration.
  Key stale;
  ASSERT_EQ(stale.Create(registry::HKEY_CLASSES_ROOT, u"CLSID\\" + copy_.clsid_text + u"\\InprocServer32"),
            ERROR_SUCCESS);
  stale.Close();
  // RegServer after Service takes LocalService away.
  ASSERT_EQ(Register(Scope::Machine, false), com::S_OK);
  EXPECT_EQ(DumpAll(), kGoldenKeys);

  // The server is unregistered first, then the AppID, the reverse of Register.
  ASSERT_EQ(UnregisterServer(copy_, Scope::Machine), com::S_OK);
  ASSERT_EQ(UnregisterAppId(copy_, Scope::Machine), com::S_OK);
  const std::string dump = DumpAll();
  // Only the text before the device key is compared, and every class-root tree in it is gone. The
  // device key keeps its HAL_CLSID value.
  EXPECT_EQ(dump.substr(0, dump.find("[SYSTEM")),
            "[AppID\\{FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}] missing\n[AppID\\PW5150HS_0000_4.EXE] missing\n"
            "[KELHALPW5150Service.KELHALPW5150_4] missing\n[KELHALPW5150Service.KELHALPW5150_4.1] missing\n"
            "[CLSID\\{99814110-AC29-4061-9405-72EB4E9EF0B3}] missing\n");
  EXPECT_NE(dump.find("HAL_CLSID = sz(78) {99814110"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bus::ActivationFolder() / (bus::BusNameOf(copy_.clsid) + ".service")));
}

// A per-user registration writes below the current user's Software\Classes and nothing below the
// machine's.
TEST_F(RegistrationTest, PerUserRegistrationWritesTheUsersClasses) {
  ASSERT_EQ(Register(Scope::PerUser, false), com::S_OK);
  Key key;
  EXPECT_EQ(key.Open(registry::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\" + copy_.clsid_text + u"\\LocalServer32"),
            ERROR_SUCCESS);
  EXPECT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\" + copy_.clsid_text),
            ERROR_FILE_NOT_FOUND);
}

// With both module trace flags at info, each listed line must appear exactly once across a service
// registration and an unregistration. The log is detached before it is read.
TEST_F(RegistrationTest, TheRegistrationStepsAreTraced) {
  support::testing::RecordingHolder log;
  support::ModuleLogHolder().Set(log.log);
  support::LookupFeatureFlag("CKELHALServiceModuleT")->store(support::kLogInfo);
  support::LookupFeatureFlag("CKELHALServiceModuleT.Data")->store(support::kLogInfo);
  ASSERT_EQ(Register(Scope::Machine, true), com::S_OK);
  ASSERT_EQ(UnregisterServer(copy_, Scope::Machine), com::S_OK);
  support::ModuleLogHolder().Set(nullptr);
  const auto texts = log.log->Texts();
  for (const char* line : {
           "CKELHALServiceModuleT::RegisterAppId: bool bService = 1",
           "CKELHALServiceModuleT::RegisterAppId Exited.",
           "CKELHALServiceModuleT::Install Entered.",
           "CKELHALServiceModuleT::RegisterServer: BOOL bRegTypeLib = 1, const CLSID* pCLSID = 0x00000000",
           "CKELHALScannerServiceModule::SetCLSID Entered.",
           "CKELHALServiceModuleT::UnregisterServer Exited.",
       }) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(line)), 1) << line;
  }
}

// With the /usr/local prefix the package's policies sit where registration
// writes its own: registering and unregistering a copy leaves them as they are.
TEST_F(RegistrationTest, ThePackagesPolicyOutlivesTheCopysRegistration) {
  // The package's policy file is written first, with PackagePolicyText. Registration and
  // unregistration leave its text unchanged, yet the copy's activation file is still removed.
  const std::string name = bus::BusNameOf(copy_.clsid);
  const std::filesystem::path policy = bus::PolicyFolder() / (name + ".conf");
  std::filesystem::create_directories(policy.parent_path());
  std::ofstream(policy) << PackagePolicyText(name);
  ASSERT_EQ(RegisterCopy(copy_, Scope::Machine, false, u"/opt/pw5150/PW5150HS_0000_4"), com::S_OK);
  EXPECT_EQ(ReadText(policy), PackagePolicyText(name));
  ASSERT_EQ(UnregisterCopy(copy_, Scope::Machine), com::S_OK);
  EXPECT_EQ(ReadText(policy), PackagePolicyText(name));
  EXPECT_FALSE(std::filesystem::exists(bus::ActivationFolder() / (name + ".service")));
  std::filesystem::remove(policy);  // the root is the whole program's
}

// A registration that fails at its last step (no device key) takes back the
// service, keys and bus files its earlier steps wrote, and a first one the
// empty keys and folders it made for them; one that fails over an earlier
// registration of the copy leaves that registration as it was.
TEST_F(RegistrationTest, AFailedRegistrationLeavesWhatItFound) {
  const std::u16string program = u"/opt/pw5150/PW5150HS_0000_4";
  const std::string name = bus::BusNameOf(copy_.clsid);
  // The service unit files lie under the folder named by PW5150_ROOT.
  const std::filesystem::path units = std::filesystem::path(std::getenv("PW5150_ROOT")) / "systemd" / "system";
  // What a registration leaves outside the registry: the activation file, the policy file, the
  // unit's drop-in folder and its link in multi-user.target.wants.
  const std::filesystem::path files[] = {bus::ActivationFolder() / (name + ".service"),
                                         bus::PolicyFolder() / (name + ".conf"), units / "pw5150hs@0000_4.service.d",
                                         units / "multi-user.target.wants" / "pw5150hs@0000_4.service"};
  for (const bool registered_before : {false, true}) {
    Key device;
    // The device key is created on each pass so that the optional earlier registration can
    // succeed. It is deleted again below.
    ASSERT_EQ(device.Create(registry::HKEY_LOCAL_MACHINE, copy_.device_key_path), ERROR_SUCCESS);
    device.Close();
    if (registered_before) {
      ASSERT_EQ(RegisterCopy(copy_, Scope::Machine, true, program), com::S_OK);
    }
    Key classes;
    ASSERT_EQ(classes.Open(registry::HKEY_LOCAL_MACHINE,
                           u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
                           KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    // Deleting the device key makes the next registration fail at its last step.
    ASSERT_EQ(classes.DeleteTree(u"0000"), ERROR_SUCCESS);
    classes.Close();
    const std::string before = DumpAll();
    const std::string root_before = pw::testing::RootSnapshot();

    EXPECT_EQ(RegisterCopy(copy_, Scope::Machine, true, program), com::E_FAIL);
    const std::string dump = DumpAll();
    // With an earlier registration the dump must match what it was. Without one, the whole root
    // snapshot must be unchanged and every class-root tree missing.
    if (registered_before) {
      EXPECT_EQ(dump, before);
    } else {
      EXPECT_EQ(pw::testing::RootSnapshot(), root_before);
      EXPECT_EQ(dump.substr(0, dump.find("[SYSTEM")),
                "[AppID\\{FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}] missing\n[AppID\\PW5150HS_0000_4.EXE] missing\n"
                "[KELHALPW5150Service.KELHALPW5150_4] missing\n[KELHALPW5150Service.KELHALPW5150_4.1] missing\n"
                "[CLSID\\{99814110-AC29-4061-9405-72EB4E9EF0B3}] missing\n");
    }
    for (const std::filesystem::path& file : files) {
      // symlink_status checks the link itself, so a wants link whose target is gone still counts.
      // Each file must exist exactly when a registration came before.
      EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(file)), registered_before)
          << file << registered_before;
    }
  }
  // The root is the whole program's: the earlier registration goes again.
  EXPECT_EQ(UnregisterCopy(copy_, Scope::Machine), com::S_OK);
}

// The registration stops the copy's running service before it writes; one
// that fails then puts the service back as the service manager had it:
// enabled, and running again when it ran.
TEST_F(RegistrationTest, AFailedRegistrationRunsTheServiceAgainThatRanBefore) {
  // A fake systemctl that the test starts units in and queries.
  platform::service::testing::FakeSystemctl manager;
  const std::u16string program = u"/opt/pw5150/PW5150HS_0000_4";
  const std::string unit = "pw5150hs@0000_4.service";
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "running" : "stopped");
    Key device;
    ASSERT_EQ(device.Create(registry::HKEY_LOCAL_MACHINE, copy_.device_key_path), ERROR_SUCCESS);
    device.Close();
    // The service registration leaves the unit enabled, as checked after the failure below. The
    // running pass then also starts it.
    ASSERT_EQ(RegisterCopy(copy_, Scope::Machine, true, program), com::S_OK);
    if (running) {
      ASSERT_EQ(manager.Run({"start", unit}), 0);
    }
    Key classes(registry::HKEY_LOCAL_MACHINE);
    // Removing the device key makes the next registration fail after it has stopped the service.
    ASSERT_EQ(classes.DeleteTree(copy_.device_key_path), ERROR_SUCCESS);

    EXPECT_EQ(RegisterCopy(copy_, Scope::Machine, true, program), com::E_FAIL);
    EXPECT_TRUE(manager.IsEnabled(unit));
    // The unit stays enabled either way, and is active again only in the pass where it was
    // running.
    EXPECT_EQ(manager.IsActive(unit), running);
  }
  // Unregistering the copy leaves the unit stopped.
  EXPECT_EQ(UnregisterCopy(copy_, Scope::Machine), com::S_OK);
  EXPECT_FALSE(manager.IsActive(unit));
}

TEST_F(RegistrationTest, AProgramPathTheBusCannotStartIsRefused) {
  // A program path containing a space is refused with E_FAIL.
  EXPECT_EQ(RegisterServer(copy_, Scope::Machine, u"/opt/my dir/PW5150HS_0000_4"), com::E_FAIL);
}

}  // namespace
}  // namespace pw::hal::service
