// libPW5150IP.so as a client loads it: registration per machine and per user, activation by class, the UI module's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hal/inproc/module_interfaces.h"
#include "hal/kelhal.h"
#include "inproc_fixture.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/registry/registry.h"

namespace pw::hal::testing {
namespace {

using DllInstallFunction = com::HRESULT (*)(int, const char16_t*);
constexpr const char* kClassKey = "CLSID\\{0EAC82D6-929F-44A7-9605-ACF422102D9C}";

// Each test opens the library and looks up its four entry points; a missing export stops the test
// in SetUp.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dylib::Library::Open(PW_INPROC_LIBRARY);
    ASSERT_TRUE(library_) << library_.Error();
    install_ = library_.Function<DllInstallFunction>("DllInstall");
    register_ = library_.Function<com::DllRegisterServerFunction>(com::kDllRegisterServerName);
    unregister_ = library_.Function<com::DllRegisterServerFunction>(com::kDllUnregisterServerName);
    can_unload_ = library_.Function<com::DllCanUnloadNowFunction>(com::kDllCanUnloadNowName);
    ASSERT_TRUE(install_ && register_ && unregister_ && can_unload_);
  }

  // The default value of `path` under `root`'s classes, or "<none>" without the key.
  static std::string Value(registry::RootKey root, const std::string& path, const char* name = "") {
    registry::Key key;
    // Roots other than HKEY_CLASSES_ROOT are read under Software\\Classes, so the same relative
    // path serves both machine and user registrations.
    const std::string prefix = root == registry::HKEY_CLASSES_ROOT ? "" : "Software\\Classes\\";
    if (key.Open(root, prefix + path) != 0) return "<none>";
    std::string value;
    return key.GetString(name, value) == 0 ? value : "<no value>";
  }
  // Asks for the value named ?, so only the opening of the key decides the answer: <no value>
  // still means the key exists.
  static bool Exists(registry::RootKey root, const std::string& path) { return Value(root, path, "?") != "<none>"; }

  dylib::Library library_;
  DllInstallFunction install_ = nullptr;
  com::DllRegisterServerFunction register_ = nullptr;
  com::DllRegisterServerFunction unregister_ = nullptr;
  com::DllCanUnloadNowFunction can_unload_ = nullptr;
};

// Registration writes every listed key for the machine. Removal takes each one away, and a second
// removal still succeeds.
TEST_F(Registration, TheScriptsKeysAndTheirRemoval) {
  ASSERT_EQ(register_(), com::S_OK);
  const auto machine = registry::HKEY_LOCAL_MACHINE;
  const std::string module = std::filesystem::path(PW_INPROC_LIBRARY).string();
  // Each row holds a key, the value name to read (empty for the default value) and the text
  // expected; <no value> marks a key that must exist without a default value.
  const struct {
    std::string key;
    const char* name;
    std::string value;
  } keys[] = {
      {"AppID\\{00248BD7-BDE7-4492-BD1B-4C96494FFFBF}", "", "PW5150IP"},
      {"AppID\\PW5150IP.DLL", "AppID", "{00248BD7-BDE7-4492-BD1B-4C96494FFFBF}"},
      {"KELHALPW5150InProc.KELHALPW5150InProc.1", "", "KELHALPW5150InProc Class"},
      {"KELHALPW5150InProc.KELHALPW5150InProc.1\\CLSID", "", "{0EAC82D6-929F-44A7-9605-ACF422102D9C}"},
      {"KELHALPW5150InProc.KELHALPW5150InProc", "", "KELHALPW5150InProc Class"},
      {"KELHALPW5150InProc.KELHALPW5150InProc\\CLSID", "", "{0EAC82D6-929F-44A7-9605-ACF422102D9C}"},
      {"KELHALPW5150InProc.KELHALPW5150InProc\\CurVer", "", "KELHALPW5150InProc.KELHALPW5150InProc.1"},
      {kClassKey, "", "KELHALPW5150InProc Class"},
      {std::string(kClassKey) + "\\ProgID", "", "KELHALPW5150InProc.KELHALPW5150InProc.1"},
      {std::string(kClassKey) + "\\VersionIndependentProgID", "", "KELHALPW5150InProc.KELHALPW5150InProc"},
      {std::string(kClassKey) + "\\Programmable", "", "<no value>"},
      {std::string(kClassKey) + "\\InprocServer32", "", module},
      {std::string(kClassKey) + "\\InprocServer32", "ThreadingModel", "Both"},
      {std::string(kClassKey) + "\\TypeLib", "", "{1E60A592-D2E1-4F47-9C01-157DC1ED72FF}"},
      {std::string(kClassKey) + "\\Implemented Categories\\{8457C2BA-C251-4067-96A9-020BBA31B91B}", "", "<no value>"},
      {"TypeLib\\{1E60A592-D2E1-4F47-9C01-157DC1ED72FF}\\1.0", "", "KELHALPW5150InProc 1.0 Type Library"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(Value(machine, k.key, k.name), k.value);
  }
  // The ProgID the class names leads back to the class.
  const std::string progid = Value(registry::HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\ProgID");
  EXPECT_EQ(Value(registry::HKEY_CLASSES_ROOT, progid + "\\CLSID"), "{0EAC82D6-929F-44A7-9605-ACF422102D9C}");
  // Registering for the machine writes nothing under the current user.
  EXPECT_FALSE(Exists(registry::HKEY_CURRENT_USER, kClassKey));

  ASSERT_EQ(unregister_(), com::S_OK);
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    EXPECT_FALSE(Exists(machine, k.key));
  }
  // Only the keys the library wrote are removed; the AppID and CLSID parents stay.
  EXPECT_TRUE(Exists(machine, "AppID"));
  EXPECT_TRUE(Exists(machine, "CLSID"));
  EXPECT_EQ(unregister_(), com::S_OK);
}

// The first argument chooses install (1) or removal (0). Only the word user, in any case, gives
// per-user keys; another word such as users registers for the machine.
TEST_F(Registration, InstallForTheUserOnlyWithTheWholeWordUser) {
  ASSERT_EQ(install_(1, u"USER"), com::S_OK);
  EXPECT_EQ(Value(registry::HKEY_CURRENT_USER, std::string(kClassKey) + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(Value(registry::HKEY_CURRENT_USER, "AppID\\PW5150IP.DLL", "AppID"),
            "{00248BD7-BDE7-4492-BD1B-4C96494FFFBF}");
  EXPECT_FALSE(Exists(registry::HKEY_LOCAL_MACHINE, kClassKey));
  // Removal with the lowercase word takes away the per-user keys, so case plays no part in the
  // match.
  ASSERT_EQ(install_(0, u"user"), com::S_OK);
  EXPECT_FALSE(Exists(registry::HKEY_CURRENT_USER, kClassKey));

  ASSERT_EQ(install_(1, u"users"), com::S_OK);
  EXPECT_TRUE(Exists(registry::HKEY_LOCAL_MACHINE, kClassKey));
  EXPECT_FALSE(Exists(registry::HKEY_CURRENT_USER, kClassKey));
}

// While an object from the library lives, DllCanUnloadNow answers S_FALSE; once the block has
// released both pointers, it answers S_OK.
TEST_F(Registration, ActivatedByClassTheObjectNamesThePanelBesideIt) {
  ASSERT_EQ(register_(), com::S_OK);
  {
    com::ComPtr<IKELHAL> hal;
    ASSERT_EQ(hal.CreateInstance(kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER), com::S_OK);
    EXPECT_EQ(can_unload_(), com::S_FALSE);
    com::ComPtr<IKELUIModule> ui;
    ASSERT_EQ(ui.QueryFrom(hal.Get()), com::S_OK);
    com::Bstr path;
    ASSERT_EQ(ui->DLLPath(path.Put()), com::S_OK);
    // The UI module's path names a file in the same folder the in-process library was loaded from.
    EXPECT_EQ(path.ToUtf8(), std::filesystem::path(PW_INPROC_LIBRARY).parent_path().string() + "/libPW5150ZR.so");
    // A null out pointer is refused with E_FAIL.
    EXPECT_EQ(ui->DLLPath(nullptr), com::E_FAIL);
  }
  EXPECT_EQ(can_unload_(), com::S_OK);
  // Loaded, the library put the common-files folder first once and marked it.
  const char* marker = std::getenv("Lumora2010");
  ASSERT_NE(marker, nullptr);
  EXPECT_STREQ(marker, "true");
}

// An outer object that counts the references that reach it.
struct Outer : com::IUnknown {
  // Starts at 1 for the outer object's own reference, so the count is 2 while the inner object
  // lends out an interface and 1 afterwards.
  int refs = 1;
  // Answers with no interface at all, so any QueryInterface that reaches the outer object shows it
  // was delegated.
  HRESULT QueryInterface(const com::IID&, void**) override { return com::E_NOINTERFACE; }
  com::ULONG AddRef() override { return static_cast<com::ULONG>(++refs); }
  com::ULONG Release() override { return static_cast<com::ULONG>(--refs); }
};

TEST_F(Registration, TheObjectLivesInsideAnAggregate) {
  ASSERT_EQ(register_(), com::S_OK);
  Outer outer;
  void* object = nullptr;
  // Inside an aggregate only the inner unknown may be asked for.
  EXPECT_EQ(com::CoCreateInstance(kClsidKelHalInProc, &outer, com::CLSCTX_INPROC_SERVER, IKELHAL::kIid, &object),
            com::CLASS_E_NOAGGREGATION);
  // Asked for IUnknown, the call succeeds and returns the inner unknown, which alone keeps the
  // inner object alive.
  ASSERT_EQ(com::CoCreateInstance(kClsidKelHalInProc, &outer, com::CLSCTX_INPROC_SERVER, com::IUnknown::kIid, &object),
            com::S_OK);
  auto* inner = static_cast<com::IUnknown*>(object);
  void* itf = nullptr;
  // The interface obtained from the inner unknown counts its reference on the outer object, taking
  // refs from 1 to 2.
  ASSERT_EQ(inner->QueryInterface(IKELHAL::kIid, &itf), com::S_OK);
  EXPECT_EQ(outer.refs, 2) << "the interface's reference belongs to the outer object";
  auto* hal = static_cast<IKELHAL*>(itf);
  // The interface's QueryInterface is the outer object's.
  void* other = nullptr;
  // IKELUIModule is found when the object stands alone, yet here the query goes to Outer, which
  // refuses it.
  EXPECT_EQ(hal->QueryInterface(IKELUIModule::kIid, &other), com::E_NOINTERFACE);
  com::Bstr list;
  com::VARIANT in;
  com::VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  // Control with code 0 still reaches the inner object and fills list with text that contains the
  // HALIDList element checked below.
  EXPECT_EQ(hal->Control(0, nullptr, list.Put(), &in, &out), com::S_OK);
  EXPECT_NE(list.ToUtf8().value_or("").find("<HALIDList ScannerModel=\"PW5150\">"), std::string::npos);
  // Release through the interface also goes to the outer object, bringing it back to 1. The object
  // still lives through the inner unknown, so the library cannot unload yet.
  hal->Release();
  EXPECT_EQ(outer.refs, 1);
  EXPECT_EQ(can_unload_(), com::S_FALSE);
  // Releasing the inner unknown ends the object with a count of 0, and the library may then
  // unload.
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(can_unload_(), com::S_OK);
}

// The library's activation of the service sees the local-server activator this
// program installed: the activation tables are one per process.
TEST_F(Registration, TheLibraryOpensTheServiceThroughTheProcesssActivator) {
  ASSERT_EQ(register_(), com::S_OK);
  auto service = com::MakeObject<ScriptedService>();
  // The scope's activator hands out the same scripted service for every activation, so its
  // recorded calls can be read afterwards.
  LocalServerScope scope([&] { return com::ComPtr<IKELHAL>(service.Get()); });
  com::ComPtr<IKELHAL> hal;
  ASSERT_EQ(hal.CreateInstance(kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER), com::S_OK);
  com::Bstr out;
  Var in;
  Var none;
  EXPECT_EQ(hal->Control(14, com::Bstr(std::u16string_view(OpenDocument(9))).Get(), out.Put(), &in, &none), com::S_OK);
  // The one Control call needed exactly one activation, and the service's second recorded call
  // carries code 14.
  EXPECT_EQ(scope.activations(), 1);
  ASSERT_EQ(service->calls.size(), 2u);
  EXPECT_EQ(service->calls[1].code, 14);
}

}  // namespace
}  // namespace pw::hal::testing
