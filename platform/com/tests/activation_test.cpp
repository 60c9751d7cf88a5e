// Activation end to end: a server library found through the registry, class objects registered
// by the process, the local-server seam, and per-thread start-up.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"
#include "probe_object.h"
#include "test_server_interface.h"

namespace pw::platform::com {
namespace {

using testing::ICounter;
using testing::INamedCounter;
using testing::kCounterClsid;
using testing::kUnservedClsid;

// Paths come from compile-time definitions, so the tests load exactly the libraries the build
// produced.
const std::string kServerPath = PW_COM_TEST_SERVER;
const std::string kNoExportsPath = PW_COM_TEST_NO_EXPORTS;

// Writes HKCR\CLSID\{clsid}\InprocServer32 (or the per-user classes key) = path.
void RegisterServer(REFCLSID clsid, const std::string& path, bool per_user = false) {
  const std::string subkey = (per_user ? "Software\\Classes\\CLSID\\" : "CLSID\\") +
                             FormatGuid(clsid) + "\\InprocServer32";
  const registry::RootKey root = per_user ? registry::HKEY_CURRENT_USER : registry::HKEY_CLASSES_ROOT;
  registry::Key key(root);
  ASSERT_EQ(key.Create(root, subkey), 0u);
  ASSERT_EQ(key.SetString("", path), 0u);
  ASSERT_EQ(key.SetString("ThreadingModel", "Both"), 0u);
}

// Whether the loader has the library mapped now (without loading it).
bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD returns a handle only when the library is already mapped, and it counts as a
  // reference. The dlclose balances it, so probing never keeps the library loaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Traces the library's life: not loaded before activation, held while any object lives, and
// unloaded once all are released and unused libraries are freed.
TEST(InprocActivation, CreatesThroughTheRegistryAndKeepsTheServerWhileObjectsLive) {
  RegisterServer(kCounterClsid, kServerPath);
  CoFreeUnusedLibraries();  // an earlier case's server, unused, stays loaded until freed
  ASSERT_FALSE(IsLoaded(kServerPath));

  ComPtr<ICounter> counter;
  // Two Adds of 2 and 3 make the running total 5, the value the server reports back.
  ASSERT_EQ(counter.CreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  LONG total = 0;
  EXPECT_EQ(counter->Add(2, &total), S_OK);
  EXPECT_EQ(counter->Add(3, &total), S_OK);
  EXPECT_EQ(total, 5);

  // A string allocated by the server is the caller's to free.
  ComPtr<INamedCounter> named(counter);
  ASSERT_TRUE(named);
  Bstr name;
  // Put hands the holder's slot to the callee. The Bstr then frees the server's string when it
  // goes.
  EXPECT_EQ(named->GetName(name.Put()), S_OK);
  EXPECT_EQ(name, u"counter");

  // Live objects keep the library loaded.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(kServerPath));
  EXPECT_EQ(counter->Add(1, &total), S_OK);

  // Both pointers share one object, so both must go before the library counts as unused.
  counter = nullptr;
  named = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(kServerPath));

  // And it loads again on the next activation.
  EXPECT_EQ(counter.CreateInstance(kCounterClsid), S_OK);
}

// A LockServer(true) lock outlives the factory that took it. The library stays until a second
// factory calls LockServer(false).
TEST(InprocActivation, LockServerKeepsTheServerWithoutObjects) {
  RegisterServer(kCounterClsid, kServerPath);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(kCounterClsid, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::kIid,
                             factory.PutVoid()),
            S_OK);
  EXPECT_EQ(factory->LockServer(true), S_OK);
  factory = nullptr;
  CoFreeUnusedLibraries();
  ASSERT_TRUE(IsLoaded(kServerPath));

  ASSERT_EQ(CoGetClassObject(kCounterClsid, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::kIid,
                             factory.PutVoid()),
            S_OK);
  EXPECT_EQ(factory->LockServer(false), S_OK);
  factory = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(kServerPath));
}

TEST(InprocActivation, PerUserRegistrationIsFoundThroughTheClassesRoot) {
  // Writes under HKEY_CURRENT_USER, which activation must see through the merged classes root.
  RegisterServer(kCounterClsid, kServerPath, /*per_user=*/true);
  ComPtr<ICounter> counter;
  EXPECT_EQ(counter.CreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
}

// A relative registry path is rejected even when it would resolve to the real server. The failure
// must come before any load.
TEST(InprocActivation, RefusesRelativeServerPathsWithoutLoadingAnything) {
  const std::filesystem::path server(kServerPath);
  const std::filesystem::path previous = std::filesystem::current_path();
  CoFreeUnusedLibraries();  // an earlier case's server, unused, stays loaded until freed
  ASSERT_FALSE(IsLoaded(kServerPath));
  // The library sits right in the current folder: it must still not be taken.
  std::filesystem::current_path(server.parent_path());
  // Tries both the bare file name and the explicit current-folder form.
  for (const std::string& relative : {server.filename().string(), "./" + server.filename().string()}) {
    SCOPED_TRACE(relative);
    RegisterServer(kCounterClsid, relative);
    ComPtr<ICounter> counter;
    EXPECT_EQ(counter.CreateInstance(kCounterClsid), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(counter);
    EXPECT_FALSE(IsLoaded(kServerPath));
  }
  // The working folder is process-wide, so it is put back for later tests.
  std::filesystem::current_path(previous);
}

// Each way activation can fail has its own HRESULT, from an absent registry entry to a library
// that lacks the class.
TEST(InprocActivation, FailuresNameTheirCause) {
  struct Case {
    const char* name;
    CLSID clsid;
    std::string path;  // empty: not registered at all
    HRESULT expected;
  };
  const Case cases[] = {
      {"not registered", GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E30}"), "", REGDB_E_CLASSNOTREG},
      {"missing library", GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E31}"),
       "/nonexistent/libnothing.so", CO_E_DLLNOTFOUND},
      {"library without DllGetClassObject", GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E32}"),
       kNoExportsPath, CO_E_ERRORINDLL},
      {"class the server does not serve", kUnservedClsid, kServerPath, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.path.empty()) RegisterServer(c.clsid, c.path);
    // Preset to non-null so the check below proves CoCreateInstance clears the out-pointer on
    // failure.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_ALL, ICounter::kIid, &object), c.expected);
    EXPECT_EQ(object, nullptr);
  }
}

TEST(InprocActivation, ArgumentChecks) {
  RegisterServer(kCounterClsid, kServerPath);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_ALL, ICounter::kIid, nullptr),
            E_INVALIDARG);
  // A context of 0 names no server kind and is refused as an argument error.
  EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, 0, ICounter::kIid, &object), E_INVALIDARG);
  ComPtr<testing::Probe> outer = MakeObject<testing::Probe>();
  // Aggregation: only IUnknown may be asked for, and this server refuses even that.
  EXPECT_EQ(CoCreateInstance(kCounterClsid, outer->UnknownThis(), CLSCTX_ALL, ICounter::kIid, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kCounterClsid, outer->UnknownThis(), CLSCTX_ALL, IUnknown::kIid, &object),
            CLASS_E_NOAGGREGATION);
  // The object does not expose IClassFactory, so the query after creation fails and no object is
  // handed back.
  EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_ALL, IClassFactory::kIid, &object),
            E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

constexpr CLSID kProcessClass = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E40}");

// A class registered for the local-server context is found by local-server and CLSCTX_ALL requests
// but not by in-process ones. Revoking it makes it unfindable, and the cookie is then stale.
TEST(RegisteredClassObjects, ServeActivationsOfTheirContextUntilRevoked) {
  ComPtr<IClassFactory> factory = MakeClassFactory<testing::Probe>();
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kProcessClass, factory.Get(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  ComPtr<ICounter> object;
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_ALL), S_OK);

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
}

// A suspended registration stays hidden until CoResumeClassObjects. A single-use registration
// serves exactly one activation and then stops answering.
TEST(RegisteredClassObjects, SuspendedUntilResumedAndSingleUseOnce) {
  ComPtr<IClassFactory> factory = MakeClassFactory<testing::Probe>();
  DWORD suspended = 0;
  ASSERT_EQ(CoRegisterClassObject(kProcessClass, factory.Get(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &suspended),
            S_OK);
  ComPtr<ICounter> object;
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoResumeClassObjects(), S_OK);
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  EXPECT_EQ(CoRevokeClassObject(suspended), S_OK);

  DWORD single = 0;
  ASSERT_EQ(CoRegisterClassObject(kProcessClass, factory.Get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_SINGLEUSE, &single),
            S_OK);
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  EXPECT_EQ(object.CreateInstance(kProcessClass, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoRevokeClassObject(single), S_OK);
}

TEST(LocalServerSeam, ActivatorServesLocalServerClasses) {
  constexpr CLSID kServiceClass = GuidLiteral("{66AF9EA9-2B39-4E42-BC90-D414C75F743C}");
  ComPtr<ICounter> object;
  EXPECT_EQ(object.CreateInstance(kServiceClass, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);

  int calls = 0;
  // Counts calls to show which context masks reach the activator.
  SetLocalServerActivator([&](REFCLSID clsid, REFIID iid, void** out) -> HRESULT {
    ++calls;
    if (clsid != kServiceClass) return REGDB_E_CLASSNOTREG;
    // Each call builds a fresh factory and answers whatever interface activation asks for.
    return MakeClassFactory<testing::Probe>()->QueryInterface(iid, out);
  });
  EXPECT_EQ(object.CreateInstance(kServiceClass, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  // CLSCTX_ALL reaches it too when no in-process server is registered.
  EXPECT_EQ(object.CreateInstance(kServiceClass, nullptr, CLSCTX_ALL), S_OK);
  // An in-process request alone never does.
  EXPECT_EQ(object.CreateInstance(kServiceClass, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  // Two calls: the local-server and CLSCTX_ALL requests. The in-process request never reached the
  // activator.
  EXPECT_EQ(calls, 2);
  // Removing the activator restores the unregistered result.
  SetLocalServerActivator(nullptr);
  EXPECT_EQ(object.CreateInstance(kServiceClass, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
}

// Start-up counts successful calls per thread. The first model stays until the count returns to
// zero, and failed calls add nothing.
TEST(ComStartUp, CountsPerThreadAndKeepsTheFirstModel) {
  EXPECT_FALSE(IsComInitialized());
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // A repeat call in the same model succeeds with S_FALSE and still counts.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  // The reserved first argument must be null.
  EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(1), COINIT_MULTITHREADED), E_INVALIDARG);

  std::thread other([] {
    // Another thread starts uninitialised, whatever this thread has done.
    EXPECT_FALSE(IsComInitialized());
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  });
  other.join();

  CoUninitialize();
  EXPECT_TRUE(IsComInitialized());  // two successful calls, one undone
  CoUninitialize();
  EXPECT_FALSE(IsComInitialized());
  CoUninitialize();  // one too many: harmless
  // Once the count is back at zero, a different model is accepted.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

}  // namespace
}  // namespace pw::platform::com
