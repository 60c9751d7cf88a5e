// Clients in two processes reach one activated HAL service copy over a private bus.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "bus_name.h"
#include "flood_connection.h"
#include "hal/coclasses.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/unique_fd.h"
#include "private_bus.h"
#include "private_bus_fixture.h"
#include "raw_hal_client.h"
#include "testing/child_process.h"
#include "wire.h"

namespace pw::hal::testing {
namespace {

using namespace std::chrono_literals;

// Longer than any step here takes, also on a machine whose cores are all
// busy; each wait ends as soon as its event comes.
constexpr auto kLongestStep = 120s;

// A pipe on which one process tells the other it reached a point. Both ends
// stay open in both, so a wait sees the writer's end, not the pipe's closing.
struct Signal {
  Signal() { EXPECT_EQ(::pipe(fds), 0); }
  ~Signal() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Raise() const { [[maybe_unused]] auto n = ::write(fds[1], "x", 1); }
  // In the parent: "" once `child` raised it, else what ended the wait.
  std::string AwaitFrom(pw::testing::ChildProcess& child) const {
    return pw::testing::AwaitByte(fds[0], child, kLongestStep);
  }
  // In a child, raised by its parent, which kills it when it ends first.
  bool AwaitParent() const {
    pollfd raised{fds[0], POLLIN, 0};
    char c = 0;
    return ::poll(&raised, 1, static_cast<int>(std::chrono::milliseconds(kLongestStep).count())) == 1 &&
           ::read(fds[0], &c, 1) == 1;
  }
  int fds[2] = {-1, -1};
};

TEST_F(PrivateBusTest, ClientsInTwoProcessesContendAndALockWaitServesTheOthersUnlock) {
  auto hal = NewInstance();
  ASSERT_TRUE(hal);
  ASSERT_EQ(Connect(*hal), com::S_OK);
  LONG status = -1;
  ASSERT_EQ(hal->LockScanner(::getpid(), &status, 1000), com::S_OK);

  Signal busy_seen;
  auto other = pw::testing::ChildProcess::Fork([&] {
    bus::InstallLocalServerActivator();
    auto mine = NewInstance();
    if (!mine || Connect(*mine) != com::S_OK) return 1;
    LONG child_status = 0;
    // The lock is held: the positive status comes back as it is.
    if (mine->LockScanner(::getpid(), &child_status, 0) != KELHAL_ERROR_BUSY) return 2;
    busy_seen.Raise();
    // This wait lets the service serve the holder's unlock meanwhile.
    if (mine->LockScanner(::getpid(), &child_status, 20000) != com::S_OK) return 3;
    return mine->UnlockScanner(&child_status) == com::S_OK ? 0 : 4;
  });
  ASSERT_EQ(busy_seen.AwaitFrom(other), "") << "the other client did not find the lock held";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(hal->UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(other.Wait(kLongestStep), 0);
}

// A client's lock goes the moment its connection leaves the bus, also while
// its process lives on, so that the dead-client sweep (which looks at the
// process) cannot be what frees it: another client's lock wait ends with the
// lock however long the name's leave takes to reach the service.
TEST_F(PrivateBusTest, AClientThatLeavesTheBusLosesItsLockAtOnce) {
  Signal left;
  Signal checked;
  auto leaving = pw::testing::ChildProcess::Fork([&] {
    {
      pw::testing::RawHalClient mine;
      const auto [hr, path] = mine.CreateInstance();
      if (hr != com::S_OK || mine.Connect(path) != com::S_OK || mine.Lock(path, 1000) != com::S_OK) return 1;
      // The connection closes here; the object is never released.
    }
    left.Raise();
    return checked.AwaitParent() ? 0 : 2;
  });
  ASSERT_EQ(left.AwaitFrom(leaving), "") << "the leaving client did not leave the bus";
  auto hal = NewInstance();
  ASSERT_TRUE(hal);
  ASSERT_EQ(Connect(*hal), com::S_OK);
  LONG status = -1;
  EXPECT_EQ(hal->LockScanner(::getpid(), &status, 60000), com::S_OK);
  checked.Raise();
  EXPECT_EQ(leaving.Wait(kLongestStep), 0);
  EXPECT_EQ(hal->UnlockScanner(&status), com::S_OK);
}

TEST_F(PrivateBusTest, AClientLyingAboutItsProcessIsRecordedWithItsRealOne) {
  // An id no process has: were it recorded, the next sweep would take the lock away.
  constexpr std::uint32_t kNoSuchProcess = 0x7FFFFFF0;
  auto hal = NewInstance();
  ASSERT_TRUE(hal);
  com::VARIANT lie;
  com::VariantInit(&lie);
  lie.vt = com::VT_UI4;
  lie.ulVal = kNoSuchProcess;
  ASSERT_EQ(Control(*hal, 35, &lie), com::S_OK);
  ASSERT_EQ(Control(*hal, 33, &lie), com::S_OK);
  ASSERT_EQ(Control(*hal, 14), com::S_OK);
  LONG status = 0;
  ASSERT_EQ(hal->LockScanner(static_cast<LONG>(kNoSuchProcess), &status, 1000), com::S_OK);
  auto other = pw::testing::ChildProcess::Fork([&] {
    bus::InstallLocalServerActivator();
    auto mine = NewInstance();
    LONG child_status = 0;
    // Code 14 and the lock both sweep first.
    if (!mine || Connect(*mine) != com::S_OK) return 1;
    const HRESULT hr = mine->LockScanner(::getpid(), &child_status, 0);
    // 2: the holder's lock was taken away; 3: the call itself failed.
    return hr == KELHAL_ERROR_BUSY ? 0 : hr == com::S_OK ? 2 : 3;
  });
  EXPECT_EQ(other.Wait(kLongestStep), 0);
  EXPECT_EQ(hal->UnlockScanner(&status), com::S_OK);
}

TEST_F(PrivateBusTest, AClassWithoutLocalServerKeyIsNotActivated) {
  com::ComPtr<IKELHAL> hal;
  EXPECT_EQ(com::CoCreateInstance(kScannerCoclasses[1], nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                  reinterpret_cast<void**>(hal.Put())),
            com::REGDB_E_CLASSNOTREG);
}

class Sink final : public com::ComObject<com::DispatchNotImplemented<IKELHALEvents>> {};

TEST_F(PrivateBusTest, TheProxyAnswersTheEventConnectionPoint) {
  auto hal = NewInstance();
  com::ComPtr<com::IConnectionPointContainer> container;
  ASSERT_EQ(container.QueryFrom(hal.Get()), com::S_OK);
  com::ComPtr<com::IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(IKELHALEvents::kIid, point.Put()), com::S_OK);
  EXPECT_EQ(container->FindConnectionPoint(IKELHAL::kIid, point.Put()), com::CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(IKELHALEvents::kIid, point.Put()), com::S_OK);
  auto sink = com::MakeObject<Sink>();
  com::DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->UnknownThis(), &cookie), com::S_OK);
  EXPECT_EQ(point->Unadvise(cookie), com::S_OK);
  EXPECT_EQ(point->Unadvise(cookie), com::CONNECT_E_NOCONNECTION);

  // The container enumerates that one point.
  com::ComPtr<com::IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Put()), com::S_OK);
  com::IConnectionPoint* got[2] = {nullptr, nullptr};
  com::ULONG fetched = 9;
  EXPECT_EQ(points->Next(2, got, &fetched), com::S_FALSE);
  ASSERT_EQ(fetched, 1u);
  com::ComPtr<com::IConnectionPoint> first = com::ComPtr<com::IConnectionPoint>::TakeOwnership(got[0]);
  com::IID iid{};
  EXPECT_EQ(first->GetConnectionInterface(&iid), com::S_OK);
  EXPECT_EQ(iid, IKELHALEvents::kIid);
  EXPECT_EQ(first.Get(), point.Get());
  EXPECT_EQ(points->Next(1, got, nullptr), com::S_FALSE);
  com::ComPtr<com::IEnumConnectionPoints> again;
  ASSERT_EQ(points->Clone(again.Put()), com::S_OK);
  EXPECT_EQ(points->Reset(), com::S_OK);
  EXPECT_EQ(points->Skip(2), com::S_FALSE);
  EXPECT_EQ(again->Skip(1), com::S_FALSE);
  EXPECT_EQ(container->EnumConnectionPoints(nullptr), com::E_POINTER);
}

TEST_F(PrivateBusTest, TheTextOutputIsWrittenOverWhatTheCallerLeftThereNeverFreed) {
  auto hal = NewInstance();
  ASSERT_TRUE(hal);
  ASSERT_EQ(Connect(*hal), com::S_OK);
  // Stack memory in the shape of a BSTR, as an uninitialised out-parameter may
  // hold: freeing it would abort.
  struct {
    std::uint32_t bytes = 2;
    char16_t text[2] = {u'x', 0};
  } stale;
  BSTR out = stale.text;
  com::VARIANT in;
  com::VARIANT none;
  com::VariantInit(&in);
  com::VariantInit(&none);
  EXPECT_EQ(hal->Control(4, nullptr, &out, &in, &none), com::S_OK);
  EXPECT_NE(out, stale.text);
  com::SysFreeString(out);
}

TEST_F(PrivateBusTest, APlainLocalServerDoesNotTellOfAServiceStart) {
  int out[2] = {-1, -1};
  ASSERT_EQ(::pipe(out), 0);
  const std::string copy = copy_;
  // Started by hand rather than by the bus, so that its output can be read.
  auto server = pw::testing::ChildProcess::Fork([&copy, &out] {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  ::close(out[1]);
  // It served (it took its name) and ended when idle, five seconds on.
  const auto [printed, ended] = pw::testing::ReadUntilClosed(out[0], kLongestStep);
  ::close(out[0]);
  EXPECT_TRUE(ended) << "the copy did not end when idle";
  EXPECT_EQ(server.Wait(15s), 0);
  EXPECT_EQ(printed.find("Service started/resumed"), std::string::npos) << printed;
}

// A client speaking to the service without the proxy.
class RawClient {
 public:
  RawClient() : connection_(sdbus::createSessionBusConnectionWithAddress(service::PrivateBusAddress())) {}
  std::string CreateInstance() {
    sdbus::ObjectPath path;
    EXPECT_EQ(CreateScannerObject(*connection_, path), com::S_OK);
    return path;
  }
  std::int32_t Lock(const std::string& path) {
    auto proxy = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), path);
    std::int32_t hr = 0;
    std::int32_t status = 0;
    proxy->callMethod("LockScanner")
        .onInterface(bus::kScannerInterface)
        .withArguments(std::int32_t{1}, std::uint32_t{0}, true)
        .storeResultsTo(hr, status);
    return hr;
  }
  std::int32_t OpenBuffer(const std::string& path, const std::u16string& name, std::int64_t requested, int fd,
                          std::uint64_t declared) {
    auto proxy = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), path);
    bus::WireVariant empty;
    bus::ToWire(nullptr, empty);
    std::get<0>(empty) = true;
    std::vector<bus::WireBuffer> buffers{bus::WireBuffer{bus::UnitsOf(name), declared, sdbus::UnixFd(fd)}};
    const std::u16string parameters = AllocateVBufferParameters(name, requested);
    std::int32_t hr = 0;
    bus::WireBstr out;
    bus::WireVariant returned;
    std::vector<bus::WireBuffer> returned_buffers;
    proxy->callMethod("Control")
        .onInterface(bus::kScannerInterface)
        .withArguments(std::int32_t{20}, bus::WireBstr{false, bus::UnitsOf(parameters)}, true, empty, empty, buffers)
        .storeResultsTo(hr, out, returned, returned_buffers);
    return hr;
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
};

TEST_F(PrivateBusTest, AnObjectServesOnlyTheNameThatCreatedIt) {
  auto hal = NewInstance();  // activates the copy; its instance is scanner1
  RawClient intruder;
  EXPECT_EQ(intruder.Lock(bus::kScannerPathPrefix + std::string("1")), com::E_ACCESSDENIED);
  const std::string own = intruder.CreateInstance();
  EXPECT_NE(own, bus::kScannerPathPrefix + std::string("1"));
}

TEST_F(PrivateBusTest, BufferFilesThatAreUnsealedOrSmallerThanAskedAreRefused) {
  RawClient client;
  const std::string path = client.CreateInstance();
  platform::UniqueFd unsealed(::memfd_create("pw-test", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  ASSERT_EQ(::ftruncate(unsealed.get(), 8192), 0);
  EXPECT_EQ(client.OpenBuffer(path, u"Unsealed", 4096, unsealed.get(), 8192), com::E_INVALIDARG);

  platform::UniqueFd small(::memfd_create("pw-test", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  ASSERT_EQ(::ftruncate(small.get(), 4096), 0);
  ASSERT_EQ(::fcntl(small.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
  EXPECT_EQ(client.OpenBuffer(path, u"Small", 1 << 20, small.get(), 4096), com::E_INVALIDARG);
  // Declaring another size than the file has is refused as well.
  EXPECT_EQ(client.OpenBuffer(path, u"Small", 1024, small.get(), 1 << 20), com::E_INVALIDARG);
  EXPECT_EQ(client.OpenBuffer(path, u"Small", 1024, small.get(), 4096), com::S_OK);
}

}  // namespace
}  // namespace pw::hal::testing

namespace pw::hal::testing {
namespace {

// That none waits for the service loop's idle tick is the loop's own test,
// which counts the ticks rather than timing the calls.
TEST_F(PrivateBusTest, CallsQueuedTogetherFromTwoClientsAreAllServed) {
  auto first = NewInstance();
  auto second = NewInstance();
  auto calls = [](IKELHAL* hal) {
    for (int i = 0; i < 20; ++i) {
      com::VARIANT pid;
      com::VariantInit(&pid);
      pid.vt = com::VT_UI4;
      pid.ulVal = static_cast<std::uint32_t>(::getpid());
      EXPECT_EQ(Control(*hal, 35, &pid), com::S_OK);
    }
  };
  std::thread other(calls, second.Get());
  calls(first.Get());
  other.join();
}

// Longer than a copy that ends at all takes to end, however busy the machine.
constexpr auto kEndsWithin = 60s;

// How long the copy kept its name after `released`, up to kEndsWithin.
std::chrono::steady_clock::duration NameKeptFor(std::chrono::steady_clock::time_point released) {
  auto connection = sdbus::createSessionBusConnectionWithAddress(service::PrivateBusAddress());
  auto driver = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  bool has_owner = true;
  while (has_owner && std::chrono::steady_clock::now() - released < kEndsWithin) {
    driver->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(bus::BusNameOf(kScannerCoclasses[0]))
        .storeResultsTo(has_owner);
    if (has_owner) std::this_thread::sleep_for(100ms);
  }
  return std::chrono::steady_clock::now() - released;
}

TEST_F(PrivateBusTest, TheCopyEndsFiveSecondsAfterItsLastInstanceWent) {
  NewInstance() = nullptr;
  const auto lived = NameKeptFor(std::chrono::steady_clock::now());
  EXPECT_LT(lived, kEndsWithin);
  EXPECT_GE(lived, 4500ms);
}

class ServiceCopyBusTest : public PrivateBusTest {
 protected:
  const char* Registration() const override { return "-Service"; }
};

TEST_F(ServiceCopyBusTest, ACopyTheBusStartsServesAsAPlainLocalServer) {
  NewInstance() = nullptr;
  // A service would run on until stopped.
  EXPECT_LT(NameKeptFor(std::chrono::steady_clock::now()), kEndsWithin);
}

}  // namespace
}  // namespace pw::hal::testing
