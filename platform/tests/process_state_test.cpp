// Process-wide platform state seen from two modules: the program and a library that links the platform on its own.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/com/activation.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_lock.h"
#include "platform/dylib/library.h"
#include "platform/sync/last_error.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"

namespace pw::platform {
namespace {

using com::HRESULT;

// Fixture: before each test, SetUp opens the library module, so every check compares state seen
// through that module's exports with the same state seen from this program.
class ProcessState : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = dylib::Library::Open(PW_PLATFORM_STATE_TEST_MODULE);
    // An ASSERT in SetUp ends the test before its body runs, and the message carries the loader's
    // error text.
    ASSERT_TRUE(module_.IsLoaded()) << module_.Error();
  }
  dylib::Library module_;
};

// The lambda sets `done`, and only a wait that dispatches this thread's posted work can run it. A
// wait that does not pump times out after 5000 ms, and `ran` stays 0.
TEST_F(ProcessState, ThePumpingWaitOfAnotherModuleRunsWorkPostedToTheThread) {
  auto wait = module_.Function<std::uint32_t (*)(const sync::Waitable*, std::uint32_t)>("PwStateTestPumpingWait");
  ASSERT_NE(wait, nullptr);
  sync::NamedEvent done = sync::NamedEvent::Create(std::u16string_view(), sync::EventOptions{});
  ASSERT_TRUE(done.IsValid());
  int ran = 0;
  // The lambda captures `ran` and `done` by reference. That is sound here because the wait returns
  // before either goes out of scope.
  ASSERT_TRUE(sync::ThreadMessageQueue::Current().Post([&] {
    ++ran;
    done.Set();
  }));
  // The work is posted here and can only run inside the other module's wait.
  EXPECT_EQ(wait(&done, 5000), win::WAIT_OBJECT_0);
  EXPECT_EQ(ran, 1);
}

// `set` runs on this thread. So reading 1234 back here shows that both modules read and write one
// per-thread value.
TEST_F(ProcessState, LastErrorIsOnePerThread) {
  auto set = module_.Function<void (*)(std::uint32_t)>("PwStateTestSetLastError");
  ASSERT_NE(set, nullptr);
  set(1234);
  EXPECT_EQ(sync::LastError(), 1234u);
}

// First, a factory registered here must be found through the other module. Then an unregistered
// CLSID must fail with REGDB_E_CLASSNOTREG until a local server activator is installed, after
// which the same call succeeds.
TEST_F(ProcessState, ClassObjectsAndTheLocalServerActivatorServeEveryModule) {
  struct Thing final : com::ComObject<com::IUnknown> {};
  auto get = module_.Function<HRESULT (*)(const com::CLSID*, std::uint32_t, void**)>("PwStateTestGetClassObject");
  ASSERT_NE(get, nullptr);
  constexpr com::CLSID kRegistered = com::GuidLiteral("{5E0C1A44-7D2B-4C8E-9F31-0A2B3C4D5E61}");
  // This differs from kRegistered only in its last digit and is never registered, so it can be
  // served only through the activator.
  constexpr com::CLSID kServed = com::GuidLiteral("{5E0C1A44-7D2B-4C8E-9F31-0A2B3C4D5E62}");

  com::ComPtr<com::IClassFactory> factory = com::MakeClassFactory<Thing>();
  com::DWORD cookie = 0;
  ASSERT_EQ(com::CoRegisterClassObject(kRegistered, factory.Get(), com::CLSCTX_LOCAL_SERVER,
                                       com::REGCLS_MULTIPLEUSE, &cookie),
            com::S_OK);
  void* object = nullptr;
  EXPECT_EQ(get(&kRegistered, com::CLSCTX_LOCAL_SERVER, &object), com::S_OK);
  ASSERT_NE(object, nullptr);
  // The reference handed out by `get` is released before revoking, so no object is left behind.
  static_cast<com::IUnknown*>(object)->Release();
  EXPECT_EQ(com::CoRevokeClassObject(cookie), com::S_OK);

  object = nullptr;
  EXPECT_EQ(get(&kServed, com::CLSCTX_LOCAL_SERVER, &object), com::REGDB_E_CLASSNOTREG);
  com::SetLocalServerActivator([&](com::REFCLSID, com::REFIID iid, void** out) -> HRESULT {
    return factory->QueryInterface(iid, out);
  });
  EXPECT_EQ(get(&kServed, com::CLSCTX_LOCAL_SERVER, &object), com::S_OK);
  ASSERT_NE(object, nullptr);
  static_cast<com::IUnknown*>(object)->Release();
  com::SetLocalServerActivator(nullptr);
}

// Creating a class factory here raises this module's count above 0, while the other module's count
// stays at `before`.
TEST_F(ProcessState, EachModuleKeepsItsOwnLockCount) {
  struct Thing final : com::ComObject<com::IUnknown> {};
  auto locks = module_.Function<long (*)()>("PwStateTestModuleLocks");
  ASSERT_NE(locks, nullptr);
  const long before = locks();
  com::ComPtr<com::IClassFactory> factory = com::MakeClassFactory<Thing>();
  EXPECT_GT(com::ModuleLockCount(), 0);
  EXPECT_EQ(locks(), before);
}

}  // namespace
}  // namespace pw::platform
