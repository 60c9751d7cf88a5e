// The running copy against local accounts that flood it: descriptors, objects, open devices, texts, and a stop with calls waiting.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "call_limits.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "platform/service/service_unit.h"
#include "platform/unique_fd.h"
#include "raw_hal_client.h"
#include "running_service.h"

namespace pw::testing {
namespace {

using namespace std::chrono_literals;
using HostileClientTest = RunningServiceTest;
namespace bus = hal::bus;
using namespace hal;

constexpr std::size_t kFloodClients = 8;
constexpr std::size_t kCallsPerClient = 128;
constexpr std::size_t kDescriptorsPerCall = 16;

// `count` attachments of one sealed memory file: the service receives each as a descriptor of its own.
std::vector<bus::WireBuffer> Attachments(int fd, std::size_t count) {
  std::vector<bus::WireBuffer> buffers;
  for (std::size_t i = 0; i < count; ++i) {
    buffers.push_back(bus::WireBuffer{bus::UnitsOf(u"Flood" + std::u16string(1, char16_t(u'A' + i))), 4096,
                                      sdbus::UnixFd(fd)});
  }
  return buffers;
}

platform::UniqueFd SealedFile(std::size_t size) {
  platform::UniqueFd fd(::memfd_create("pw-flood", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
  EXPECT_EQ(::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
  return fd;
}

// Clients on connections of their own, each with one object, that send calls they do not wait for.
class Flood {
 public:
  explicit Flood(std::size_t clients) {
    for (std::size_t c = 0; c < clients; ++c) {
      auto client = std::make_unique<RawHalClient>();
      const auto [hr, path] = client->CreateInstance();
      EXPECT_EQ(hr, com::S_OK);
      clients_.push_back({std::move(client), path});
    }
  }
  // Each client sends `calls` calls with `descriptors` attachments from a thread of its own.
  void Send(std::size_t calls, std::size_t descriptors) {
    const platform::UniqueFd file = SealedFile(4096);
    std::vector<std::thread> threads;
    for (auto& [client, path] : clients_) {
      threads.emplace_back([&, client = client.get(), path = path] {
        const auto buffers = Attachments(file.get(), descriptors);
        for (std::size_t i = 0; i < calls; ++i) client->SendControl(path, KELHAL_CC_STATUS, buffers);
      });
    }
    for (auto& thread : threads) thread.join();
  }

 private:
  std::vector<std::pair<std::unique_ptr<RawHalClient>, std::string>> clients_;
};

void LimitDescriptors(pid_t pid, unsigned limit) {
  const rlimit bound{limit, limit};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &bound, nullptr), 0);
}

// Waiting calls once held every descriptor they carried until served; the copy
// ran out of them, lost its bus connection and ended, and a batch running
// meanwhile failed. A waiting call now keeps only what it uses, and each client
// may have only so many waiting.
TEST_F(HostileClientTest, ADescriptorFloodDuringABatchLeavesTheCopyServing) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(LimitDescriptors(service_->pid(), platform::service::kServiceDescriptorLimit));
  Flood flood(kFloodClients);
  // The batch's reads keep the service thread busy while the flood comes. It
  // runs in a process of its own: when the flood makes the bus refuse its
  // unlock, the lock goes with that process's connection, as a real client's
  // would, and the next batch finds the scanner free.
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 4 length=600"));
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  platform::UniqueFd started_read(started[0]);
  platform::UniqueFd started_write(started[1]);
  auto batch = ChildProcess::Fork([this, &started_write] {
    std::vector<scan::ScannedPage> pages;
    ScanThroughService(pages, [&](std::uint64_t delivered) {
      if (delivered > 0 && started_write) {
        const char byte = 1;
        (void)!::write(started_write.get(), &byte, 1);
        started_write.reset();
      }
    });
    return 0;
  });
  started_write.reset();
  char byte = 0;
  ASSERT_EQ(::read(started_read.get(), &byte, 1), 1) << "the batch delivered nothing";
  flood.Send(kCallsPerClient, kDescriptorsPerCall);
  EXPECT_EQ(batch.Wait(kDeadline), 0);
  EXPECT_EQ(CopyOnBus(), service_->pid()) << "the copy left the bus";

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult result = ScanThroughService(pages);
  EXPECT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(pages.size(), 4u);
  EXPECT_EQ(StopService(), 0);
}

// A stop while calls wait once destroyed their answers after the connection
// they belong to (the copy ended with SIGSEGV): the waiting calls now go first.
TEST_F(HostileClientTest, AStopWithCallsWaitingEndsTheCopyCleanly) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  // The copy hears nothing while stopped; the bus keeps the calls for it.
  Flood flood(kFloodClients);
  ASSERT_TRUE(service_->Signal(SIGSTOP));
  flood.Send(kCallsPerClient, 0);
  ASSERT_TRUE(service_->Signal(SIGTERM));
  ASSERT_TRUE(service_->Signal(SIGCONT));
  EXPECT_EQ(service_->Wait(kDeadline), 0);
}

// One connection making objects without end once took memory without end, and
// one opening the device from many objects took every descriptor the device
// needs from the other clients.
TEST_F(HostileClientTest, ObjectsAndOpenDevicesAreBoundedPerClientAndOthersStillScan) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const hal::service::CallLimits limits;
  RawHalClient greedy;
  std::vector<std::string> paths;
  std::int32_t refusal = com::S_OK;
  for (std::size_t i = 0; i < limits.objects_per_client + 8; ++i) {
    const auto [hr, path] = greedy.CreateInstance();
    if (hr == com::S_OK) {
      paths.push_back(path);
    } else {
      refusal = hr;
    }
  }
  EXPECT_EQ(paths.size(), limits.objects_per_client);
  EXPECT_EQ(refusal, hal::service::kQuotaRefusal);

  std::size_t opened = 0;
  for (const auto& path : paths) {
    const std::int32_t hr = greedy.Connect(path);
    if (hr == com::S_OK) {
      ++opened;
    } else {
      EXPECT_EQ(hr, hal::service::kQuotaRefusal);
    }
  }
  EXPECT_EQ(opened, limits.opened_per_client);
  // A code 15 gives the place back.
  ASSERT_EQ(greedy.Control(paths.front(), KELHAL_CC_CLOSE_SCANNER), com::S_OK);
  EXPECT_EQ(greedy.Control(paths.back(), KELHAL_CC_OPEN_SCANNER), com::S_OK);

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 1 length=600"));
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult result = ScanThroughService(pages);
  EXPECT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(pages.size(), 2u);
}

// A settings text far beyond any document of the stack once held the service
// thread for seconds; it is refused as it arrives.
TEST_F(HostileClientTest, ATextLongerThanAnyDocumentIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  RawHalClient client;
  const auto [hr, path] = client.CreateInstance();
  ASSERT_EQ(hr, com::S_OK);
  ASSERT_EQ(client.Connect(path), com::S_OK);
  std::u16string current;
  ASSERT_EQ(client.Control(path, KELHAL_CC_GET_CURRENT, {}, {}, nullptr, nullptr, &current), com::S_OK);
  ASSERT_EQ(client.Control(path, KELHAL_CC_SET_CURRENT, current), com::S_OK);
  // The same settings, padded past the bound with blanks the document may hold.
  const std::size_t close = current.rfind(u"</");
  ASSERT_NE(close, std::u16string::npos);
  std::u16string padded = current;
  padded.insert(close, std::u16string(hal::service::kMaxTextUnits, u' '));
  EXPECT_EQ(client.Control(path, KELHAL_CC_SET_CURRENT, padded), com::E_INVALIDARG);
  EXPECT_EQ(client.Control(path, KELHAL_CC_SET_CURRENT, current), com::S_OK);
  // The largest document a client sends: the whole supported settings, echoed
  // back as the new ones (the LLD takes every item it carries).
  std::u16string supported;
  ASSERT_EQ(client.Control(path, KELHAL_CC_GET_SUPPORTED, {}, {}, nullptr, nullptr, &supported), com::S_OK);
  EXPECT_EQ(client.Control(path, KELHAL_CC_SET_CURRENT, supported), com::S_OK) << supported.size() << " units";
}

// The bus face decides a code word on its command byte, as the dispatcher does:
// value (bits 8-23) and flag (bits 24-30) bits change nothing.
TEST_F(HostileClientTest, CodeWordsWithValueAndFlagBitsAreDecidedOnTheCommand) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  RawHalClient client;
  const auto [hr, path] = client.CreateInstance();
  ASSERT_EQ(hr, com::S_OK);
  constexpr std::int32_t kValueBit = 0x00010000;
  constexpr std::int32_t kFlagBit = 0x01000000;

  // Code 35: the process the bus reports is recorded, not the one the call names.
  constexpr std::uint32_t kNoSuchProcess = 0x7FFFFFF0;
  const auto lie = Ui4(kNoSuchProcess);
  ASSERT_EQ(client.Control(path, KELHAL_CC_SET_PROCESS_ID | kValueBit | kFlagBit, {}, {}, nullptr, &lie), com::S_OK);
  ASSERT_EQ(client.Control(path, KELHAL_CC_OPEN_SCANNER), com::S_OK);
  ASSERT_EQ(client.Lock(path, 1000), com::S_OK);
  auto other = ChildProcess::Fork([] {
    RawHalClient mine;
    const auto [created, own] = mine.CreateInstance();
    if (created != com::S_OK || mine.Connect(own) != com::S_OK) return 1;
    // Had the lie been recorded, the sweep would have taken the lock from its holder.
    return mine.Lock(own, 0) == hal::KELHAL_ERROR_BUSY ? 0 : 2;
  });
  EXPECT_EQ(other.Wait(kDeadline), 0);

  // Code 20: the attachment is filed under its name.
  const platform::UniqueFd file = SealedFile(8192);
  std::vector<bus::WireBuffer> buffers{bus::WireBuffer{bus::UnitsOf(u"ValueBits"), 8192, sdbus::UnixFd(file.get())}};
  EXPECT_EQ(client.Control(path, KELHAL_CC_ALLOCATEVBUFF | kValueBit,
                           hal::AllocateVBufferParameters(u"ValueBits", 4096), buffers),
            com::S_OK);

  // Code 16: the allocator's buffer comes back with the answer.
  std::vector<bus::WireBuffer> returned;
  EXPECT_EQ(client.Control(path, KELHAL_CC_ALLOCATE_RBLOCKS | kFlagBit,
                           u"<Allocate><MemSize>65536</MemSize><BlockSize>4096</BlockSize></Allocate>", {}, &returned),
            com::S_OK);
  EXPECT_EQ(returned.size(), 1u);
}

}  // namespace
}  // namespace pw::testing
