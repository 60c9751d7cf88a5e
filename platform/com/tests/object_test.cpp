// Objects with several interfaces: QueryInterface, counting across threads, ComPtr and module locks.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/module_lock.h"
#include "probe_object.h"

namespace pw::platform::com {
namespace {

using testing::ICounter;
using testing::INamedCounter;
using testing::IProbe;
using testing::Probe;

// Each case names an IID and whether the probe should answer it; ICounter is expected to be
// answered only because INamedCounter, which the probe implements, extends it.
TEST(ComObject, QueryInterfaceAnswersEachInterfaceAndItsBases) {
  ComPtr<Probe> probe = MakeObject<Probe>();
  struct Case {
    const char* name;
    IID iid;
    bool answered;
  };
  const Case cases[] = {
      {"IUnknown", IUnknown::kIid, true},
      {"INamedCounter", INamedCounter::kIid, true},
      {"ICounter (extended by INamedCounter)", ICounter::kIid, true},
      {"IProbe", IProbe::kIid, true},
      {"IClassFactory", IClassFactory::kIid, false},
      {"IDispatch", IDispatch::kIid, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The out pointer starts non-null so a refusal is seen to write null into it rather than leave
    // it untouched.
    void* out = reinterpret_cast<void*>(0x1);
    const HRESULT hr = probe->QueryInterface(c.iid, &out);
    EXPECT_EQ(hr, c.answered ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(out != nullptr, c.answered);
    // A successful query adds a reference; giving it back here leaves the probe with only the
    // ComPtr's reference.
    if (out != nullptr) static_cast<IUnknown*>(out)->Release();
  }
  // With no place to put the result, the query is refused with E_POINTER rather than answered.
  EXPECT_EQ(probe->QueryInterface(IUnknown::kIid, nullptr), E_POINTER);
}

// Whichever interface the query starts from, asking for IUnknown must give the same pointer, so
// the two ComPtrs compare equal.
TEST(ComObject, IdentityIsOneIUnknownWhicheverInterfaceIsAsked) {
  ComPtr<Probe> probe = MakeObject<Probe>();
  ComPtr<IProbe> as_probe;
  ASSERT_EQ(as_probe.QueryFrom(probe.Get()), S_OK);
  ComPtr<ICounter> as_counter;
  ASSERT_EQ(as_counter.QueryFrom(as_probe.Get()), S_OK);

  ComPtr<IUnknown> unknown_from_probe(as_probe);
  ComPtr<IUnknown> unknown_from_counter(as_counter);
  ASSERT_TRUE(unknown_from_probe);
  EXPECT_EQ(unknown_from_probe, unknown_from_counter);

  // One object behind both: a call through one interface shows through the other.
  LONG total = 0;
  // Add through the counter interface changes the same value that Value reads through the probe
  // interface: 0 plus 5 gives 5.
  as_counter->Add(5, &total);
  EXPECT_EQ(as_probe->Value(), 5);
}

TEST(ComPtr, AssignmentQueriesAndFailureLeavesNull) {
  ComPtr<Probe> probe = MakeObject<Probe>();
  // The temporary holds INamedCounter, and IProbe is unrelated to it, so the conversion can only
  // succeed by a query.
  ComPtr<IProbe> p(ComPtr<INamedCounter>(probe.Get()));
  EXPECT_TRUE(p);
  ComPtr<IClassFactory> not_a_factory;
  // Assigning from an object that lacks the interface leaves the target null instead of failing.
  not_a_factory = p;
  EXPECT_FALSE(not_a_factory);
  EXPECT_EQ(not_a_factory.QueryFrom(static_cast<IUnknown*>(nullptr)), E_POINTER);
}

TEST(ComPtr, OutArgumentsAndOwnershipHandOver) {
  std::atomic<int> deaths{0};
  {
    ComPtr<Probe> probe = MakeObject<Probe>(&deaths);
    ComPtr<IProbe> out;
    // PutVoid hands QueryInterface the slot inside out, so out owns the reference the query adds.
    ASSERT_EQ(probe->QueryInterface(IProbe::kIid, out.PutVoid()), S_OK);
    IProbe* raw = nullptr;
    // CopyTo adds a reference for raw, and TakeOwnership adopts it without adding another. The
    // three holders then give back three references at the scope's end, and the object dies once.
    ASSERT_EQ(out.CopyTo(&raw), S_OK);
    ComPtr<IProbe> adopted = ComPtr<IProbe>::TakeOwnership(raw);
    EXPECT_EQ(adopted.Get(), out.Get());
    EXPECT_EQ(deaths.load(), 0);
  }
  EXPECT_EQ(deaths.load(), 1);
}

TEST(ComObject, CountingIsSafeAcrossThreadsAndTheLastReleaseDestroys) {
  std::atomic<int> deaths{0};
  // Each live object holds one module lock, so the count is compared with its value before the
  // probe was made.
  const LONG locks_before = ModuleLockCount();
  ComPtr<Probe> probe = MakeObject<Probe>(&deaths);
  EXPECT_EQ(ModuleLockCount(), locks_before + 1);

  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads capture the raw pointer; the outer ComPtr keeps the object alive until every
    // thread is joined.
    threads.emplace_back([object = probe.Get()] {
      for (int i = 0; i < kRounds; ++i) {
        // Copies and queries from every thread: each takes and gives back references.
        ComPtr<Probe> copy(object);
        ComPtr<IProbe> queried;
        queried.QueryFrom(copy.Get());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(deaths.load(), 0);
  // Once the threads are joined only the outer reference remains, so AddRef returns 2 and Release
  // returns 1.
  EXPECT_EQ(probe->AddRef(), 2u);
  EXPECT_EQ(probe->Release(), 1u);
  // Dropping the last reference destroys the object and gives back its module lock.
  probe = nullptr;
  EXPECT_EQ(deaths.load(), 1);
  EXPECT_EQ(ModuleLockCount(), locks_before);
  // Other objects may still hold locks, so the module is unloadable only when none were held
  // before.
  EXPECT_EQ(CanUnloadModule(), locks_before == 0 ? S_OK : S_FALSE);
}

// A dual interface: its objects answer IDispatch with the interface's own pointer.
struct IDual : IDispatch {
  static constexpr IID kIid = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E50}");
  using Base = IDispatch;
  virtual HRESULT Ping() = 0;

 protected:
  // Protected so that an interface pointer cannot be deleted directly; objects die through
  // Release.
  ~IDual() = default;
};

// Dual gets its IDispatch methods from DispatchNotImplemented, which the test expects to report no
// type information and refuse Invoke.
class Dual final : public ComObject<DispatchNotImplemented<IDual>, IProbe> {
 public:
  HRESULT Ping() override { return S_OK; }
  LONG Value() override { return 1; }
};

TEST(ComObject, DualInterfacesAnswerIDispatchWithTheirOwnPointer) {
  ComPtr<Dual> dual = MakeObject<Dual>();
  ComPtr<IDual> as_dual(dual);
  ComPtr<IDispatch> as_dispatch(dual);
  ASSERT_TRUE(as_dual);
  ASSERT_TRUE(as_dispatch);
  // IDispatch is IDual's base, so the IDispatch answer must equal the IDual pointer upcast.
  EXPECT_EQ(static_cast<IDispatch*>(as_dual.Get()), as_dispatch.Get());
  // Starts at 9 so the test sees GetTypeInfoCount write 0.
  UINT count = 9;
  EXPECT_EQ(as_dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(as_dispatch->Invoke(1, GUID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

}  // namespace
}  // namespace pw::platform::com
