// What one local account may hold in the service against what another's calls still find: call places, opens, buffers, memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#if !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus_name.h"
#include "call_limits.h"
#include "console_session.h"
#include "fake_lld.h"
#include "flood_connection.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "in_process_service.h"
#include "other_account.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"
#include "platform/dylib/library.h"
#include "platform/dylib/search_path.h"
#include "platform/unique_fd.h"
#include "raw_hal_client.h"
#include "testing/child_process.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

using namespace std::chrono_literals;
using pw::testing::ChildProcess;
using pw::testing::RawHalClient;
namespace fs = std::filesystem;

constexpr const char16_t* kDevice = u"\\\\?\\usb#vid_1234&pid_5150#B#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// Waits (without judging the time) until `done` holds; false after a deadline
// far past any step, also on a machine whose cores are all busy.
template <typename Condition>
bool Eventually(Condition done, std::chrono::milliseconds deadline = 60s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

platform::UniqueFd SealedFile(std::size_t size) {
  platform::UniqueFd fd(::memfd_create("pw-bounds", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
  EXPECT_EQ(::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
  return fd;
}

// Memory files this process holds open: the service's buffers and allocations, here in-process.
std::size_t MemoryFilesOpen() {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string().starts_with("/memfd:")) ++count;
  }
  return count;
}

// Code 20 for `name` with a fresh sealed file behind it.
std::int32_t OpenBuffer(RawHalClient& client, const std::string& path, const std::u16string& name) {
  const platform::UniqueFd file = SealedFile(4096);
  std::vector<bus::WireBuffer> buffers{bus::WireBuffer{bus::UnitsOf(name), 4096, sdbus::UnixFd(file.get())}};
  return client.Control(path, KELHAL_CC_ALLOCATEVBUFF, AllocateVBufferParameters(name, 4096), buffers);
}

std::int32_t Allocate(RawHalClient& client, const std::string& path, std::uint64_t bytes) {
  const std::string text = "<Allocate><MemSize>" + std::to_string(bytes) + "</MemSize><BlockSize>65536</BlockSize></Allocate>";
  return client.Control(path, KELHAL_CC_ALLOCATE_RBLOCKS, std::u16string(text.begin(), text.end()));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its allocator interface; the compiler ships no header for it here).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Longer than any step of a flood takes (its objects made, a round of it read
// behind all it keeps on the bus), also on a machine whose cores are all busy;
// each wait ends as soon as its event comes.
constexpr auto kLongestStep = std::chrono::milliseconds(kBehindAFlood);

// Waits for `count` bytes on `fd`, which `writers` write; "" once they came, else which did not and why.
std::string BytesFrom(int fd, const std::vector<ChildProcess*>& writers, int count,
                      std::chrono::milliseconds deadline = kLongestStep) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (int got = 0; got < count; ++got) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const std::string why = pw::testing::AwaitByte(fd, writers, std::max(left, std::chrono::milliseconds(0)));
    if (!why.empty()) return "byte " + std::to_string(got + 1) + " of " + std::to_string(count) + ": " + why;
  }
  return "";
}

// Bytes this process's heap holds now, the in-process service's included;
// what the address sanitizer keeps back after it was freed does not count.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 heap = ::mallinfo2();
  return heap.uordblks + heap.hblkhd;
#endif
}

// A byte array of `size` bytes as a call carries it.
bus::WireVariant ByteArray(std::size_t size) {
  bus::WireVariant array = pw::testing::EmptyVariant();
  std::get<1>(array) = com::VT_ARRAY | com::VT_UI1;
  std::get<4>(array).assign(size, 0x5A);
  return array;
}

// A service in this process over the fake LLD, on a private bus that another
// account may reach; the test runs as root, the other account is a real one.
class AccountBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::geteuid(), 0u) << "another account needs root to become it";
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER});
    SetActiveConsoleSessionForTesting(1);
    fake_ = dylib::Library::Open(std::string(PW_FAKE_LLD_FOLDER) + "/libPW5150LD.so");
    ASSERT_TRUE(fake_);
    lld_ = fake_.Function<FakeLld* (*)()>(kPwFakeLldStateName)();
    lld_->record_calls = false;
    OpenPrivateBusToEveryAccount();
  }
  void TearDown() override {
    service_.reset();
    if (lld_ != nullptr) lld_->hold_opens = false;
    SetActiveConsoleSessionForTesting(std::nullopt);
  }

  void Start(service::CallLimits limits) {
    service_.emplace(kDevice, limits);
    ASSERT_TRUE(service_->started());
  }

  dylib::Library fake_;
  FakeLld* lld_ = nullptr;
  std::optional<InProcessService> service_;
};

// 16 connections of one account, each sending more calls than its pace lets
// through (texts and byte arrays), took all 256 places and another account's
// calls were refused; the places held by clients that had left stayed taken.
TEST_F(AccountBoundsTest, OneAccountsFloodLeavesAnotherAccountRoomAndGoesWithItsClients) {
  service::CallLimits limits;
  // Every call that carries anything is held back at once, and stays held.
  limits.pacing = {1, 1};
  constexpr int kConnections = 16;
  constexpr int kCallsEach = 20;

  // Both of the other account's processes are forked before the service's threads
  // start; this one first, so that it holds no end of the flooder's pipe.
  OtherAccountProcess after_flood([] {
    RawHalClient client;
    const auto [hr, own] = client.CreateInstance();
    if (hr != com::S_OK) return 1;
    const bool room = Eventually([&] { return client.Control(own, KELHAL_CC_RESERVED_2) == com::S_OK; });
    return room ? 0 : 2;
  });
  int flooded[2];
  ASSERT_EQ(::pipe(flooded), 0);
  platform::UniqueFd flooded_read(flooded[0]);
  platform::UniqueFd flooded_write(flooded[1]);
  OtherAccountProcess flooding([&] {
    flooded_read.reset();
    std::vector<std::unique_ptr<FloodConnection>> connections;
    for (int c = 0; c < kConnections; ++c) {
      connections.push_back(std::make_unique<FloodConnection>());
      if (!connections.back()->Create()) return 1;
    }
    const std::u16string text(200, u'x');
    const auto array = ByteArray(400);
    for (int c = 0; c < kConnections; ++c) {
      for (int i = 0; i < kCallsEach; ++i) {
        if (c % 2 == 0) {
          connections[c]->Send(text);
        } else {
          connections[c]->Send({}, array);
        }
      }
      // More than its places: once all are taken in, its places are full.
      connections[c]->TakenIn();
    }
    const char byte = 1;
    if (::write(flooded_write.get(), &byte, 1) != 1) return 3;
    ::pause();
    return 0;
  });
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  ChildProcess& flooder = flooding.Start();
  flooded_write.reset();
  ASSERT_EQ(pw::testing::AwaitByte(flooded_read.get(), flooder, kLongestStep), "") << "the flood did not fill its places";

  // Root's batch: every call finds room.
  RawHalClient root;
  const auto [created, path] = root.CreateInstance();
  ASSERT_EQ(created, com::S_OK);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(root.Control(path, KELHAL_CC_RESERVED_2), com::S_OK) << "call " << i;

  // Once the flooder has gone, its account's places are free again.
  flooder.Kill();
  EXPECT_EQ(after_flood.Start().Wait(kLongestStep), 0);
}

// Connections of one account keeping seventeen calls each outstanding with a
// byte array of the most a call may carry, each sent again as soon as it is
// answered or refused: the service copied every array byte by byte before
// refusing the call and answered a refusal at once, so the flood went round as
// fast as the service could copy, the bus's queue toward it stayed full, and
// the bus refused root's calls itself (LimitsExceeded). Each array is now read
// where it lies, the account's bytes in flight are bounded and a refusal comes
// at the call's pace: all of the flood's calls come to wait in the service,
// which holds no more of their bytes than the account may have in flight, and
// root's batch finds the bus free while the flood goes on.
TEST_F(AccountBoundsTest, AFloodOfTheLargestCallsLeavesTheBusToAnotherAccountsBatch) {
  constexpr int kConnections = 10;
  constexpr int kOutstanding = 17;
  static_assert(kConnections * kOutstanding * service::kMaxCallBytes > (std::size_t{127} << 20),
                "more than the bus queues toward the service (the system bus's bound, which the tests' bus has)");
  service::CallLimits limits;
  // Each call is sent again as it is answered at its pace, a rate of the wall
  // clock. At the default, ten connections of one account pass 1.25 MiB a
  // second: on a machine whose cores are all busy, the bus and the sanitized
  // service carried less, so the flood's first burst never drained and root's
  // calls timed out behind it. At an eighth of that the flood still goes round
  // at its pace, far slower than any machine carries it, and still sends more
  // at once than the bus queues.
  limits.pacing.units_per_second /= 8;
  // Besides the arguments in flight: the refusals waiting for their pace and the bus library's buffers.
  constexpr std::size_t kHeapBeyondInFlight = std::size_t{16} << 20;
  int all_in[2];
  ASSERT_EQ(::pipe(all_in), 0);
  platform::UniqueFd all_in_read(all_in[0]);
  platform::UniqueFd all_in_write(all_in[1]);
  OtherAccountProcess flooder([&] {
    all_in_read.reset();
    std::vector<std::unique_ptr<FloodConnection>> connections;
    for (int c = 0; c < kConnections; ++c) {
      connections.push_back(std::make_unique<FloodConnection>());
      if (!connections.back()->Create()) return 1;
    }
    const auto largest = ByteArray(service::kMaxCallBytes);
    for (auto& connection : connections) {
      connection->KeepSending(kOutstanding, {}, largest, [&] {
        const char byte = 1;
        if (::write(all_in_write.get(), &byte, 1) != 1) std::_Exit(3);
      });
    }
    ::pause();
    return 0;
  });
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  const std::size_t before = HeapInUse();
  ChildProcess& flood = flooder.Start();
  all_in_write.reset();
  // Without them all in, root's batch shows what the flood does to the bus.
  EXPECT_EQ(BytesFrom(all_in_read.get(), {&flood}, kConnections), "")
      << "the flood's calls did not all come to the service (the bus kept refusing some, or the service "
         "answering them)";
  const std::size_t held = HeapInUse() - std::min(HeapInUse(), before);
  EXPECT_LT(held, limits.bytes_in_flight_per_account + kHeapBeyondInFlight);

  RawHalClient root;
  try {
    const auto [created, path] = root.CreateInstance();
    ASSERT_EQ(created, com::S_OK);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(root.Control(path, KELHAL_CC_RESERVED_2), com::S_OK) << "call " << i;
  } catch (const sdbus::Error& error) {
    ADD_FAILURE() << "root's call failed on the bus: " << error.getName() << ": " << error.getMessage();
  }
  flood.Kill();
}

// Root's client on a connection of its own: an object and a batch of calls on
// it, all sent at once and each waited for up to kBehindAFlood. Each call comes
// through the bus behind all that a flood keeps there for the service; sent one
// after another, a batch waited for that once per call.
class RootBatch {
 public:
  RootBatch() : connection_(sdbus::createSessionBusConnectionWithAddress(service::PrivateBusAddress())) {
    connection_->enterEventLoopAsync();
  }

  // Makes an object and sends it `calls` calls of code 2 together: "" when
  // the object was made and every call answered S_OK, else what was answered
  // (or not, by the deadline).
  std::string CreateAndCall(int calls) {
    const auto end = std::chrono::steady_clock::now() + kBehindAFlood;
    // Shared with the callbacks, which may outlive a wait that ran out.
    auto answers = std::make_shared<Answers>();
    answers->said.assign(static_cast<std::size_t>(calls) + 1, "not answered");
    auto factory = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), bus::kClassObjectPath);
    factory->callMethodAsync("CreateInstance")
        .onInterface(bus::kClassInterface)
        .withTimeout(kBehindAFlood)
        .withArguments(com::FormatGuid(IKELHAL::kIid))
        .uponReplyInvoke([answers](const sdbus::Error* error, std::int32_t hr, sdbus::ObjectPath path) {
          answers->Answer(0, error, hr, path);
        });
    if (!answers->WaitFor(1, end)) return "CreateInstance: " + answers->said[0];
    if (!answers->said[0].empty()) return "CreateInstance: " + answers->said[0];
    auto object = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), answers->path);
    for (int i = 1; i <= calls; ++i) {
      object->callMethodAsync("Control")
          .onInterface(bus::kScannerInterface)
          .withTimeout(kBehindAFlood)
          .withArguments(std::int32_t{KELHAL_CC_RESERVED_2}, bus::WireBstr{true, {}}, true, pw::testing::EmptyVariant(),
                         pw::testing::EmptyVariant(), std::vector<bus::WireBuffer>{})
          .uponReplyInvoke([answers, i](const sdbus::Error* error, std::int32_t hr, const bus::WireBstr& /*out*/,
                                        const bus::WireVariant& /*returned*/,
                                        const std::vector<bus::WireBuffer>& /*buffers*/) {
            answers->Answer(static_cast<std::size_t>(i), error, hr, {});
          });
    }
    answers->WaitFor(static_cast<std::size_t>(calls) + 1, end);
    std::string failed;
    for (int i = 1; i <= calls; ++i) {
      if (!answers->said[i].empty()) failed += "call " + std::to_string(i) + ": " + answers->said[i] + "; ";
    }
    return failed;
  }

 private:
  struct Answers {
    void Answer(std::size_t call, const sdbus::Error* error, std::int32_t hr, const sdbus::ObjectPath& made) {
      std::lock_guard lock(mutex);
      if (error != nullptr) {
        said[call] = "the bus answered " + error->getName() + ": " + error->getMessage();
      } else if (hr != com::S_OK) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        said[call] = std::string("the service answered ") + code;
      } else {
        said[call].clear();
      }
      if (call == 0) path = made;
      ++answered;
      changed.notify_all();
    }
    bool WaitFor(std::size_t count, std::chrono::steady_clock::time_point end) {
      std::unique_lock lock(mutex);
      return changed.wait_until(lock, end, [&] { return answered >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> said;
    std::size_t answered = 0;
    sdbus::ObjectPath path;
  };

  std::unique_ptr<sdbus::IConnection> connection_;
};

// Another account's connections each sending one method's calls without
// asking for an answer, keeping so many rounds on their way that the bus
// always holds 10,000 of them for the service, however fast it reads. Each
// CreateInstance had the bus asked who its caller was, and the call and the
// query were kept until the bus answered, behind the flood itself: the
// service's heap grew with what the bus held for it (16 MB here; 1.3 GB when
// the flood filled the bus's whole queue toward it), and root's own
// CreateInstance waited behind it all. The flood of each method, in turn,
// leaves root's calls answered while it goes on and the heap within a bound.
TEST_F(AccountBoundsTest, FloodsOfCallsThatAskForNoAnswerLeaveTheHeapBoundedAndRootAnswered) {
  const std::vector<std::string> members = {"CreateInstance", "LockScanner", "UnlockScanner",
                                            "Control",        "Read",        "Release"};
  constexpr int kConnections = 4;
  constexpr int kCallsPerRound = 250;
  // Rounds each connection keeps on their way: the bus holds 10,000 calls for the service.
  constexpr int kRoundsAhead = 10;
  // Rounds read while the heap is watched: the bus's whole hold.
  constexpr int kRounds = kConnections * kRoundsAhead;
  // Far above what the account's bounds let it hold (objects, calls held and
  // waiting, 4 MiB of arguments in flight), far below what the flood sends.
  constexpr std::size_t kHeapBound = std::size_t{6} << 20;

  // Every flood's process is forked before the service's threads start; each
  // writes a byte once all its connections' round has been read.
  std::vector<platform::UniqueFd> rounds_read;
  std::vector<platform::UniqueFd> rounds_written;
  for (std::size_t m = 0; m < members.size(); ++m) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    rounds_read.emplace_back(ends[0]);
    rounds_written.emplace_back(ends[1]);
  }
  std::vector<std::unique_ptr<OtherAccountProcess>> floods;
  for (std::size_t m = 0; m < members.size(); ++m) {
    floods.push_back(std::make_unique<OtherAccountProcess>([&, m] {
      const int written = rounds_written[m].release();
      rounds_read.clear();
      rounds_written.clear();
      const std::string& member = members[m];
      std::vector<std::unique_ptr<FloodConnection>> connections;
      for (int c = 0; c < kConnections; ++c) {
        connections.push_back(std::make_unique<FloodConnection>());
        if (member != "CreateInstance" && !connections.back()->Create()) return 1;
      }
      for (auto& connection : connections) {
        connection->KeepFlooding(member, kCallsPerRound, kRoundsAhead, [written] {
          const char byte = 1;
          if (::write(written, &byte, 1) != 1) std::_Exit(3);
        });
      }
      ::pause();
      return 0;
    }));
  }
  rounds_written.clear();
  ASSERT_NO_FATAL_FAILURE(Start({}));
  RootBatch root;
  const std::size_t before = HeapInUse();

  for (std::size_t m = 0; m < members.size(); ++m) {
    SCOPED_TRACE(members[m]);
    ChildProcess& flood = floods[m]->Start();
    ASSERT_EQ(pw::testing::AwaitByte(rounds_read[m].get(), flood, kLongestStep), "") << "the flood did not start";
    EXPECT_EQ(root.CreateAndCall(10), "") << "root's batch while the flood goes on";
    std::size_t most = 0;
    for (int r = 0; r < kRounds; ++r) {
      ASSERT_EQ(pw::testing::AwaitByte(rounds_read[m].get(), flood, kLongestStep), "")
          << "round " << r + 1 << " of " << kRounds << " was not read";
      most = std::max(most, HeapInUse());
    }
    EXPECT_LT(most - std::min(most, before), kHeapBound) << "heap " << before << " before the floods, " << most << " in";
    flood.Kill();
    // The next flood, of the same account, starts once the service has let go
    // of this one's clients, and so has read every call of it that the bus
    // still held: until then those calls take the account's places, and the
    // next flood's objects are refused (on a busy machine, for long).
    const std::size_t roots = m + 1;
    EXPECT_TRUE(Eventually([&] { return service_->Instances() == roots; }, kLongestStep))
        << "the flood's clients did not leave the service: " << service_->Instances() << " objects, root's " << roots;
  }
}

// Eight accounts (one user can be many) each filling its share
// filled every place in all, since each account's share was an eighth of all:
// a ninth account could make no object, and its calls that waited for their
// pace were refused. An account that holds nothing finds the reserve.
TEST_F(AccountBoundsTest, EightAccountsFloodingLeaveANinthRoomForItsBatch) {
  constexpr int kAccounts = 8;
  // Accounts the system knows (daemon, bin, ...): the bus refuses one it cannot look up.
  constexpr uid_t kFirstAccount = 1;
  service::CallLimits limits;
  // A flood call of 2,000 units waits a tenth of a second for its pace, root's
  // calls of 100 units five milliseconds each: every call is held back.
  limits.pacing = {20'000, 1};
  limits.queued_per_client = 4;
  limits.queued_per_account = 4;
  limits.queued_total = kAccounts * 4;
  limits.objects_per_account = 2;
  limits.objects_total = kAccounts * 2;
  int flooded[2];
  ASSERT_EQ(::pipe(flooded), 0);
  platform::UniqueFd flooded_read(flooded[0]);
  platform::UniqueFd flooded_write(flooded[1]);
  std::vector<std::unique_ptr<OtherAccountProcess>> flooders;
  for (int a = 0; a < kAccounts; ++a) {
    flooders.push_back(std::make_unique<OtherAccountProcess>(
        [&] {
          flooded_read.reset();
          FloodConnection connections[2];
          for (auto& connection : connections) {
            if (!connection.Create()) return 1;
          }
          const std::u16string text(2000, u'x');
          // More than the account's places, taken in before it says so.
          for (auto& connection : connections) {
            for (int i = 0; i < 6; ++i) connection.Send(text);
            connection.TakenIn();
          }
          const char byte = 1;
          if (::write(flooded_write.get(), &byte, 1) != 1) return 3;
          // And on, as the places empty: each call once the one before has
          // been taken in, so that however slow the service the flood keeps its
          // places filled without piling up in the bus ahead of the ninth's calls.
          for (;;) {
            for (auto& connection : connections) {
              connection.Send(text);
              connection.TakenIn();
            }
          }
        },
        kFirstAccount + a));
  }
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  std::vector<ChildProcess*> running;
  for (auto& flooder : flooders) running.push_back(&flooder->Start());
  flooded_write.reset();
  ASSERT_EQ(BytesFrom(flooded_read.get(), running, kAccounts), "") << "the floods did not all fill their places";

  RawHalClient root;
  const auto [created, path] = root.CreateInstance();
  ASSERT_EQ(created, com::S_OK);
  const std::u16string text(100, u'r');
  for (int i = 0; i < 20; ++i) ASSERT_EQ(root.Control(path, KELHAL_CC_RESERVED_2, text), com::S_OK) << "call " << i;
  for (auto* flooder : running) flooder->Kill();
}

// A buffer name of any length was kept with a waiting call, uncounted: a held
// call's names count toward its account's bytes in flight and its pace. A call
// refused for that is answered when its pace would have let it go, not at once.
TEST_F(AccountBoundsTest, AHeldCallsNamesCountAndARefusalComesAtItsPace) {
  service::CallLimits limits;
  limits.pacing = {1000, 1};
  // One call with the longest name fits in flight, two do not.
  limits.bytes_in_flight_per_account = 3 * service::kMaxNameUnits;
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  RawHalClient client;
  const auto [hr, path] = client.CreateInstance();
  ASSERT_EQ(hr, com::S_OK);
  const std::u16string longest(service::kMaxNameUnits, u'n');
  const platform::UniqueFd file = SealedFile(4096);
  const auto attached = [&](const std::u16string& name) {
    return std::vector<bus::WireBuffer>{bus::WireBuffer{bus::UnitsOf(name), 4096, sdbus::UnixFd(file.get())}};
  };
  // The first is held back for its name's units; the second finds its account's bytes taken.
  client.SendControl(path, KELHAL_CC_RESERVED_1, attached(longest));
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Control(path, KELHAL_CC_RESERVED_1, {}, attached(longest)),
            static_cast<std::int32_t>(service::kBusyRefusal));
  // Both names' pace: 520 units at 1,000 a second.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 450ms);
}

// A byte array beyond the largest transfer a control code makes, or a buffer
// name beyond the longest a file mapping has (code 20 kept one of 12 million
// units), is refused as it arrives; one of that size goes through.
TEST_F(AccountBoundsTest, AByteArrayOrABufferNameBeyondItsBoundIsRefused) {
  service::CallLimits limits;
  // No wait for the pace: the refusal comes when the call's turn does.
  limits.pacing = {1u << 30, 1u << 30};
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  RawHalClient client;
  const auto [hr, path] = client.CreateInstance();
  ASSERT_EQ(hr, com::S_OK);
  const auto largest = ByteArray(service::kMaxCallBytes);
  const auto longer = ByteArray(service::kMaxCallBytes + 1);
  EXPECT_EQ(client.Control(path, KELHAL_CC_WRITE_TO_LCD, {}, {}, nullptr, &largest), com::S_OK);
  EXPECT_EQ(client.Control(path, KELHAL_CC_WRITE_TO_LCD, {}, {}, nullptr, &longer), com::E_INVALIDARG);
  const std::u16string longest_name(service::kMaxNameUnits, u'n');
  EXPECT_EQ(OpenBuffer(client, path, longest_name + u"n"), com::E_INVALIDARG);
  EXPECT_EQ(OpenBuffer(client, path, longest_name), com::S_OK);
}

// Opens that wait for the device let the service serve other calls meanwhile;
// each was checked against the bound before any had opened, so all passed.
TEST_F(AccountBoundsTest, OpensWaitingForTheDeviceCountAgainstTheBound) {
  service::CallLimits limits;
  limits.opened_per_account = 2;
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  constexpr int kOpens = 4;
  std::vector<std::unique_ptr<RawHalClient>> clients;
  std::vector<std::string> paths;
  for (int i = 0; i < kOpens; ++i) {
    clients.push_back(std::make_unique<RawHalClient>());
    const auto [hr, path] = clients.back()->CreateInstance();
    ASSERT_EQ(hr, com::S_OK);
    paths.push_back(path);
  }
  lld_->hold_opens = true;
  std::vector<std::atomic<std::int32_t>> results(kOpens);
  std::atomic<int> answered = 0;
  std::vector<std::thread> opens;
  for (int i = 0; i < kOpens; ++i) {
    opens.emplace_back([&, i] {
      results[i] = clients[i]->Control(paths[i], KELHAL_CC_OPEN_SCANNER);
      ++answered;
    });
  }
  const bool refused_while_waiting = Eventually([&] { return answered == kOpens - 2; });
  lld_->hold_opens = false;
  for (auto& open : opens) open.join();
  EXPECT_TRUE(refused_while_waiting);
  int opened = 0;
  for (const auto& result : results) {
    if (result == com::S_OK) {
      ++opened;
    } else {
      EXPECT_EQ(result, static_cast<std::int32_t>(service::kQuotaRefusal));
    }
  }
  EXPECT_EQ(opened, 2);
  // A refused open holds no place: once one is closed, one refused before opens, and the next is refused.
  std::vector<int> open_ones;
  std::vector<int> refused_ones;
  for (int i = 0; i < kOpens; ++i) (results[i] == com::S_OK ? open_ones : refused_ones).push_back(i);
  ASSERT_EQ(refused_ones.size(), 2u);
  ASSERT_EQ(clients[open_ones[0]]->Control(paths[open_ones[0]], KELHAL_CC_CLOSE_SCANNER), com::S_OK);
  EXPECT_EQ(clients[refused_ones[0]]->Control(paths[refused_ones[0]], KELHAL_CC_OPEN_SCANNER), com::S_OK);
  EXPECT_EQ(clients[refused_ones[1]]->Control(paths[refused_ones[1]], KELHAL_CC_OPEN_SCANNER),
            static_cast<std::int32_t>(service::kQuotaRefusal));
}

// Code 20 kept a descriptor for every name it was given, until the service had
// none left for another account's open.
TEST_F(AccountBoundsTest, BuffersKeptByCode20AreBoundedPerObjectPerAccountAndInAll) {
  service::CallLimits limits;
  limits.buffers_per_object = 2;
  limits.buffers_per_account = 3;
  limits.buffers_total = 4;
  limits.buffers_reserve = 1;
  // The other account's processes are forked before the service's threads start.
  OtherAccountProcess other([] {
    RawHalClient client;
    const auto [hr, own] = client.CreateInstance();
    if (hr != com::S_OK) return 1;
    if (OpenBuffer(client, own, u"C1") != com::S_OK) return 2;
    // Beyond the bound in all, the reserve of an account that keeps fewer than a scan's buffers.
    if (OpenBuffer(client, own, u"C2") != com::S_OK) return 3;
    // And that is taken too.
    return OpenBuffer(client, own, u"C3") == static_cast<std::int32_t>(service::kQuotaRefusal) ? 0 : 4;
  });
  OtherAccountProcess again([] {
    RawHalClient client;
    const auto [hr, own] = client.CreateInstance();
    return hr == com::S_OK && Eventually([&] { return OpenBuffer(client, own, u"D1") == com::S_OK; }) ? 0 : 1;
  });
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  const auto quota = static_cast<std::int32_t>(service::kQuotaRefusal);
  RawHalClient root;
  const auto [first_hr, first] = root.CreateInstance();
  const auto [second_hr, second] = root.CreateInstance();
  ASSERT_EQ(first_hr, com::S_OK);
  ASSERT_EQ(second_hr, com::S_OK);
  struct Case {
    const std::string* path;
    const char16_t* name;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {&first, u"A1", com::S_OK}, {&first, u"A2", com::S_OK}, {&first, u"A3", quota},  // the object's bound
      {&second, u"B1", com::S_OK}, {&second, u"B2", quota},                            // the account's
  };
  for (const auto& c : cases) EXPECT_EQ(OpenBuffer(root, *c.path, c.name), c.expected) << std::string(c.name, c.name + 2);

  ASSERT_EQ(other.Start().Wait(kLongestStep), 0);

  // A released buffer gives its place back, and a client that leaves gives back all of its.
  ASSERT_EQ(root.Control(first, KELHAL_CC_RELEASEVBUFF, u"<Parameters><MMFName>A1</MMFName></Parameters>"), com::S_OK);
  EXPECT_EQ(OpenBuffer(root, second, u"B2"), com::S_OK);
  EXPECT_EQ(again.Start().Wait(kLongestStep), 0);
}

// Code 16 let every object of an account pin up to 1 GiB of shared memory.
TEST_F(AccountBoundsTest, MemoryCode16PinsIsBoundedPerAccountAndFreedWhenTheClientLeaves) {
  service::CallLimits limits;
  limits.pinned_per_account = 1 << 20;
  // Forked before the service's threads start.
  OtherAccountProcess other([] {
    RawHalClient mine;
    const auto [hr, own] = mine.CreateInstance();
    return hr == com::S_OK && Allocate(mine, own, 1 << 20) == com::S_OK ? 0 : 1;
  });
  ASSERT_NO_FATAL_FAILURE(Start(limits));
  const auto quota = static_cast<std::int32_t>(service::kQuotaRefusal);
  const std::size_t before = MemoryFilesOpen();
  {
    RawHalClient client;
    const auto [first_hr, first] = client.CreateInstance();
    const auto [second_hr, second] = client.CreateInstance();
    ASSERT_EQ(first_hr, com::S_OK);
    ASSERT_EQ(second_hr, com::S_OK);
    EXPECT_EQ(Allocate(client, first, 768 << 10), com::S_OK);
    EXPECT_EQ(Allocate(client, second, 512 << 10), quota);
    // An object's new allocation takes the place of its own last one.
    EXPECT_EQ(Allocate(client, first, 1 << 20), com::S_OK);
    EXPECT_EQ(client.Control(first, KELHAL_CC_RELEASE_RBLOCKS), com::S_OK);
    EXPECT_EQ(Allocate(client, second, 1 << 20), com::S_OK);
    // Another account has room of its own.
    EXPECT_EQ(other.Start().Wait(kLongestStep), 0);
    EXPECT_GT(MemoryFilesOpen(), before);
  }
  // The client has gone: its allocation goes with it, and its account has its room back.
  EXPECT_TRUE(Eventually([&] { return MemoryFilesOpen() == before; })) << MemoryFilesOpen() << " vs " << before;
  RawHalClient next;
  const auto [hr, path] = next.CreateInstance();
  ASSERT_EQ(hr, com::S_OK);
  EXPECT_EQ(Allocate(next, path, 1 << 20), com::S_OK);
}

}  // namespace
}  // namespace pw::hal::testing
