// The simulated scanner's device file against a scripted socket peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "fake_simulator.h"
#include "platform/win_error.h"
#include "testing/child_process.h"
#include "sim/sim_device_file.h"

namespace pw::platform::stillimage {
namespace {

using testing::FakeSimulator;
using testing::MakeDeviceInfo;
using testing::Reply;
using testing::Request;

constexpr std::uint16_t kVendor = 0xF0E5;
constexpr std::uint16_t kProduct = 0x5150;
// The serial matches the one the fixture passes to MakeDeviceInfo, so the Hello answer names the
// device being opened.
const UsbAddress kAddress{kVendor, kProduct, "SIM0001"};

// Copies an object's raw bytes into a vector so it can be compared with a Request payload or sent
// as a Reply payload.
std::vector<std::uint8_t> AsBytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

class SimDeviceFileTest : public ::testing::Test {
 protected:
  // Both the socket path and the device path come from kAddress, so the device file and the fake
  // peer meet at the same name.
  std::filesystem::path socket_path = wire::SocketPath(kAddress.serial);
  std::string path = BuildDevicePath(kAddress);
  // The release 0x0102 appears only here, so seeing it in a descriptor shows the value came from
  // the Hello answer.
  wire::DeviceInfo info = MakeDeviceInfo(kVendor, kProduct, 0x0102, u"SIM0001");

  std::uint32_t Open(std::unique_ptr<DeviceFile>& file) {
    return sim::SimDeviceFile::Open(path, kAddress, socket_path, file);
  }
};

TEST_F(SimDeviceFileTest, OpenChecksTheDeviceBehindTheSocket) {
  std::unique_ptr<DeviceFile> file;
  // No FakeSimulator exists yet, so there is no listener and Open reports the device as not
  // connected.
  EXPECT_EQ(Open(file), win::ERROR_DEVICE_NOT_CONNECTED) << "nothing listens yet";

  struct Case {
    const char* what;
    wire::DeviceInfo info;
    std::uint32_t hello_status;
    std::uint32_t expected;
  };
  wire::DeviceInfo unterminated = info;
  // Every unit of the serial becomes 'A', leaving no terminating zero anywhere in it.
  std::fill(std::begin(unterminated.serial), std::end(unterminated.serial), u'A');
  wire::DeviceInfo old_version = info;
  // Any version other than kVersion is expected to be refused as a general failure, unlike a wrong
  // device, which reads as not connected.
  old_version.version = wire::kVersion + 1;
  const Case cases[] = {
      {"the device", info, 0, win::ERROR_SUCCESS},
      {"another serial", MakeDeviceInfo(kVendor, kProduct, 1, u"SIM0002"), 0, win::ERROR_DEVICE_NOT_CONNECTED},
      {"another product", MakeDeviceInfo(kVendor, 0x1234, 1, u"SIM0001"), 0, win::ERROR_DEVICE_NOT_CONNECTED},
      {"unplugged", info, win::ERROR_DEVICE_NOT_CONNECTED, win::ERROR_DEVICE_NOT_CONNECTED},
      {"serial without end", unterminated, 0, win::ERROR_GEN_FAILURE},
      {"other protocol version", old_version, 0, win::ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) {
    // Requests after Hello get an empty success reply; each case is decided by the Hello answer,
    // built from c.info and c.hello_status.
    FakeSimulator peer(socket_path, c.info, [](const Request&) { return Reply{}; });
    peer.hello_status = c.hello_status;
    file.reset();
    EXPECT_EQ(Open(file), c.expected) << c.what;
    // The file is expected to be set exactly when Open succeeds, and left null on every refusal.
    EXPECT_EQ(file != nullptr, c.expected == win::ERROR_SUCCESS) << c.what;
    // The peer leaves its socket file behind, and binding an existing path fails, so without this
    // the next case's FakeSimulator would throw.
    std::filesystem::remove(socket_path);
  }
}

TEST_F(SimDeviceFileTest, BulkTransfersCarryBytesAndTimeOuts) {
  std::vector<std::uint8_t> written;
  std::vector<std::uint32_t> read_args;
  FakeSimulator peer(socket_path, info, [&](const Request& request) {
    Reply reply;
    if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkWrite)) {
      // The write request must carry the 30000 time-out set below as arg0.
      EXPECT_EQ(request.header.arg0, 30000u);
      written = request.payload;
      // arg0 in a write reply reports how many bytes the device took; here it is all of them.
      reply.arg0 = static_cast<std::uint32_t>(request.payload.size());
    } else if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkRead)) {
      // In a read request arg0 is the size asked for and arg1 the time-out; only the last
      // request's values are kept.
      read_args = {request.header.arg0, request.header.arg1};
      // Every byte tells where it stands; a short reply for odd sizes.
      const std::uint32_t size = request.header.arg0 % 2 ? request.header.arg0 / 2 : request.header.arg0;
      for (std::uint32_t i = 0; i < size; ++i) reply.payload.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return reply;
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  // Both time-outs are 30000, so whichever of the two a request carries, the handler's checks see
  // 30000.
  file->SetTimeouts({30000, 30000});

  const std::uint8_t block[10] = {0x28, 0, 0, 0x0A, 0x0D, 0, 0, 0x10, 0, 0};
  std::size_t count = 0;
  EXPECT_EQ(file->Write(block, count), win::ERROR_SUCCESS);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(written, AsBytes(block, sizeof block));

  std::vector<std::uint8_t> image(3 * 1024 * 1024);
  EXPECT_EQ(file->Read(image, count), win::ERROR_SUCCESS);
  ASSERT_EQ(count, image.size());
  // read_args holds the last BulkRead's arguments, so this shows that the request asked for the
  // whole 3 MiB with the 30000 time-out.
  EXPECT_EQ(read_args, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(image.size()), 30000u}));
  // Samples every 4099th byte against the i * 7 pattern, cut to a byte, instead of checking all 3
  // MiB.
  for (std::size_t i = 0; i < image.size(); i += 4099) ASSERT_EQ(image[i], static_cast<std::uint8_t>(i * 7)) << i;

  std::uint8_t odd[9];
  // 9 is odd, so the handler answers with 4 bytes, and a short read still counts as success.
  EXPECT_EQ(file->Read(odd, count), win::ERROR_SUCCESS);
  EXPECT_EQ(count, 4u) << "the device may send fewer bytes than asked";

  DeviceDescriptor descriptor;
  EXPECT_EQ(file->GetDeviceDescriptor(descriptor), win::ERROR_SUCCESS);
  EXPECT_EQ(descriptor.vendor_id, kVendor);
  EXPECT_EQ(descriptor.product_id, kProduct);
  EXPECT_EQ(descriptor.release, 0x0102);
  // The Hello exchange, the write, both reads and the descriptor query all travelled over one
  // accepted connection.
  EXPECT_EQ(peer.connections(), 1) << "one connection carries every exchange";
}

TEST_F(SimDeviceFileTest, ClosedFilesLendTheirConnectionToTheNext) {
  // Every request gets 4 bytes of 1, exactly filling the 4-byte buffer used below.
  auto reply_four = [](const Request&) {
    Reply reply;
    reply.payload.assign(4, 1);
    return reply;
  };
  // Held by pointer so the peer can be destroyed and rebuilt later to act as a restart.
  auto peer = std::make_unique<FakeSimulator>(socket_path, info, reply_four);
  std::uint8_t buffer[4];
  std::size_t count = 0;
  // Each file is destroyed at the end of its iteration, so every pass opens anew.
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<DeviceFile> file;
    ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
    ASSERT_EQ(file->Read(buffer, count), win::ERROR_SUCCESS);
  }
  EXPECT_EQ(peer->connections(), 1) << "the engine opens a file per command; that must not cost a connection each";

  // A forked process makes its own connection rather than share the parent's.
  // The fake simulator's threads have settled after the reads: none serves at the fork.
  ASSERT_TRUE(pw::testing::WaitForOtherThreadsToSleep(std::chrono::seconds(10)));
  auto child = pw::testing::ChildProcess::Fork([&] {
    std::unique_ptr<DeviceFile> file;
    return Open(file) == win::ERROR_SUCCESS && file->Read(buffer, count) == win::ERROR_SUCCESS ? 0 : 1;
  });
  // The child exits 0 only if both its Open and its Read succeed.
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
  EXPECT_EQ(peer->connections(), 2);

  // The simulator restarts: the kept connection is dead and is not handed out.
  peer.reset();
  // Removed so the new peer can bind the same path.
  std::filesystem::remove(socket_path);
  peer = std::make_unique<FakeSimulator>(socket_path, info, reply_four);
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  EXPECT_EQ(file->Read(buffer, count), win::ERROR_SUCCESS);
  // The new peer counts from zero; the successful read and a count of one show the read went over
  // one fresh connection.
  EXPECT_EQ(peer->connections(), 1);
}

TEST_F(SimDeviceFileTest, DeviceErrorsPassThroughWithTheBytesMoved) {
  // Every operation fails with a time-out yet reports progress: a write took 3 bytes, a read
  // delivered 2.
  FakeSimulator peer(socket_path, info, [](const Request& request) {
    Reply reply;
    reply.status = win::ERROR_SEM_TIMEOUT;
    if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkWrite)) reply.arg0 = 3;
    if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkRead)) reply.payload = {1, 2};
    return reply;
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  std::uint8_t data[8] = {};
  // Starting at 99 shows that Write overwrites the count even when it fails.
  std::size_t count = 99;
  EXPECT_EQ(file->Write(data, count), win::ERROR_SEM_TIMEOUT);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(file->Read(data, count), win::ERROR_SEM_TIMEOUT);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(peer.connections(), 1) << "a device error keeps the connection";
}

TEST_F(SimDeviceFileTest, MalformedRepliesAreRefusedAndTheConnectionRenewed) {
  struct Case {
    const char* what;
    wire::Op op;
    std::function<void(Reply&)> spoil;
  };
  const Case cases[] = {
      {"more bytes than asked", wire::Op::BulkRead, [](Reply& r) { r.payload.assign(17, 0); }},
      {"huge announced length", wire::Op::BulkRead, [](Reply& r) { r.length = 0xFFFFFFF0u; }},
      {"wrong magic", wire::Op::BulkRead, [](Reply& r) { r.magic = 0x12345678; }},
      {"answer to another request", wire::Op::BulkRead, [](Reply& r) { r.op = 5; }},
      {"took more than was sent", wire::Op::BulkWrite, [](Reply& r) { r.arg0 = 17; }},
      {"payload on a write", wire::Op::BulkWrite, [](Reply& r) { r.payload = {1}; }},
      {"short port record", wire::Op::PortInfo, [](Reply& r) { r.payload.assign(20, 0); }},
      {"control reply longer than wLength", wire::Op::Control, [](Reply& r) { r.payload.assign(5, 0); }},
  };
  for (const Case& c : cases) {
    // Only the first exchange of the case's op is spoiled, so the second run gets a good reply.
    bool spoiled = false;
    FakeSimulator peer(socket_path, info, [&](const Request& request) {
      Reply reply;
      // A normal write reply reports the whole payload as taken.
      if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkWrite)) reply.arg0 = request.header.length;
      if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkRead)) reply.payload.assign(4, 9);
      if (request.header.op == static_cast<std::uint16_t>(wire::Op::PortInfo)) {
        reply.payload.assign(sizeof(wire::PortInfo), 0);
      }
      if (!spoiled && request.header.op == static_cast<std::uint16_t>(c.op)) {
        spoiled = true;
        c.spoil(reply);
      }
      return reply;
    });
    std::unique_ptr<DeviceFile> file;
    ASSERT_EQ(Open(file), win::ERROR_SUCCESS) << c.what;
    std::uint8_t buffer[16] = {};
    std::size_t count = 0;
    // Runs the case's operation; it is called twice, first meeting the spoiled reply and then a
    // good one.
    auto run = [&] {
      PortInfo port;
      switch (c.op) {
        case wire::Op::BulkRead: return file->Read(buffer, count);
        case wire::Op::BulkWrite: return file->Write(buffer, count);
        case wire::Op::PortInfo: return file->GetPortInfo(port);
        default: return file->Control({0xC0, 0x0C, 142, 0}, std::span(buffer).first(1), count);
      }
    };
    EXPECT_EQ(run(), win::ERROR_GEN_FAILURE) << c.what;
    // Allows at most 1, the size of the control request's buffer.
    EXPECT_LE(count, 1u) << c.what;
    // The stream was out of step; the next exchange starts on a new connection.
    const std::uint32_t again = run();
    EXPECT_TRUE(again == win::ERROR_SUCCESS) << c.what << ": " << again;
    // Two connections: the first dropped after the malformed reply, and a new one carried the
    // retry.
    EXPECT_EQ(peer.connections(), 2) << c.what;
    file.reset();
    // The file goes first, closing its end, and the socket file is removed so the next case's peer
    // can bind.
    std::filesystem::remove(socket_path);
  }
}

TEST_F(SimDeviceFileTest, SilentDeviceTimesOut) {
  // Silent makes the peer read and discard until the client closes the connection.
  FakeSimulator peer(socket_path, info, [](const Request&) { return Reply::Silent(); });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  // Short time-outs, so the unanswered read gives up quickly.
  file->SetTimeouts({1, 1});
  std::uint8_t buffer[4];
  std::size_t count = 0;
  EXPECT_EQ(file->Read(buffer, count), win::ERROR_SEM_TIMEOUT);
  EXPECT_EQ(count, 0u);
}

TEST_F(SimDeviceFileTest, PeerGoneIsNotConnected) {
  auto peer = std::make_unique<FakeSimulator>(socket_path, info, [](const Request& request) {
    // The device drops off in the middle of a write.
    if (request.header.op == static_cast<std::uint16_t>(wire::Op::BulkWrite)) return Reply::Close();
    return Reply{};
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  std::uint8_t buffer[4] = {};
  std::size_t count = 0;
  EXPECT_EQ(file->Write(buffer, count), win::ERROR_DEVICE_NOT_CONNECTED);

  // With the peer gone and its socket removed, a reconnect finds nothing, so every later call
  // reports not connected.
  peer.reset();
  std::filesystem::remove(socket_path);
  EXPECT_EQ(file->Read(buffer, count), win::ERROR_DEVICE_NOT_CONNECTED);
  DeviceDescriptor descriptor;
  EXPECT_EQ(file->GetDeviceDescriptor(descriptor), win::ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(SimDeviceFileTest, ControlRequestsAndPortView) {
  std::vector<std::uint8_t> sent_setup;
  FakeSimulator peer(socket_path, info, [&](const Request& request) {
    Reply reply;
    if (request.header.op == static_cast<std::uint16_t>(wire::Op::Control)) {
      sent_setup = request.payload;
      // Only setups whose first byte has bit 0x80 set get a one-byte answer; the others get an
      // empty one.
      if (request.payload[0] & 0x80) reply.payload = {0x5A};
    } else if (request.header.op == static_cast<std::uint16_t>(wire::Op::PortInfo)) {
      wire::PortInfo port{};
      port.speed = static_cast<std::uint8_t>(wire::Speed::High);
      port.connected = 1;
      // Copies 8 units: the 7 letters and the terminating zero.
      std::memcpy(port.serial, u"SIM0001", 8 * sizeof(char16_t));
      reply.payload = AsBytes(&port, sizeof port);
    }
    return reply;
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);

  std::uint8_t probe[1] = {};
  std::size_t count = 0;
  EXPECT_EQ(file->Control({0xC0, 0x0C, 142, 0}, probe, count), win::ERROR_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(probe[0], 0x5A);
  // The 8-byte setup is type, request, then value, index and length as little-endian 16-bit
  // fields: 142 becomes {142, 0}, 0 becomes {0, 0}, and the length is 1, the size of probe.
  EXPECT_EQ(sent_setup, (std::vector<std::uint8_t>{0xC0, 0x0C, 142, 0, 0, 0, 1, 0}));

  std::uint8_t out[2] = {7, 8};
  EXPECT_EQ(file->Control({0x40, 0x01, 2, 3}, out, count), win::ERROR_SUCCESS);
  EXPECT_EQ(count, 2u);
  // For the 0x40 request the 8-byte setup is followed by the data: value 2 becomes {2, 0}, index 3
  // becomes {3, 0}, length 2 becomes {2, 0}, then the bytes 7 and 8.
  EXPECT_EQ(sent_setup, (std::vector<std::uint8_t>{0x40, 0x01, 2, 0, 3, 0, 2, 0, 7, 8}));

  PortInfo port;
  EXPECT_EQ(file->GetPortInfo(port), win::ERROR_SUCCESS);
  EXPECT_EQ(port.speed, UsbSpeed::High);
  EXPECT_TRUE(port.connected);
  EXPECT_EQ(port.serial, u"SIM0001");
}

TEST_F(SimDeviceFileTest, InterruptReadWaitsAndCanBeCancelled) {
  std::promise<void> waiting;
  std::atomic<int> reads{0};
  FakeSimulator peer(socket_path, info, [&](const Request& request) {
    Reply reply;
    if (request.header.op != static_cast<std::uint16_t>(wire::Op::InterruptRead)) return reply;
    // The count of interrupt reads picks each call's scripted answer in order.
    switch (++reads) {
      case 1:  // a button report
        EXPECT_EQ(request.header.arg0, 70u);
        reply.payload = {1, 0, 0, 0, 0, 0, 0, 2};
        return reply;
      case 2:  // no button within the time-out
        reply.status = win::ERROR_SEM_TIMEOUT;
        return reply;
      case 3:  // held until the host cancels
        EXPECT_EQ(request.header.arg0, kWaitForever);
        // Tells the test the third read is now held at the peer, so a cancel will meet a read in
        // flight.
        waiting.set_value();
        return Reply::Silent();
      default:
        reply.payload = {0, 0, 0, 0, 0, 0, 0, 1};
        return reply;
    }
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);

  InterruptReport report{};
  EXPECT_EQ(file->ReadInterrupt(report, 70), win::ERROR_SUCCESS);
  EXPECT_EQ(report, (InterruptReport{1, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(file->ReadInterrupt(report, 70), win::ERROR_SEM_TIMEOUT);

  // Issued with no read pending; the later reads show that it leaves nothing behind to abort them.
  file->CancelInterrupt();  // nothing waits: no effect
  auto pending = std::async(std::launch::async, [&] { return file->ReadInterrupt(report, kWaitForever); });
  // Waits until the peer holds the request before cancelling.
  waiting.get_future().wait();
  file->CancelInterrupt();
  // A bounded wait, so a cancel that fails to end the read fails the test instead of hanging it.
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(pending.get(), win::ERROR_OPERATION_ABORTED);

  // The fourth read falls to the default case, whose report ends in 1.
  EXPECT_EQ(file->ReadInterrupt(report, 70), win::ERROR_SUCCESS) << "a new read works after a cancel";
  EXPECT_EQ(report[7], 1);

  // Bulk exchanges meanwhile keep their own connection.
  std::uint8_t buffer[1];
  std::size_t count = 0;
  EXPECT_EQ(file->Read(buffer, count), win::ERROR_SUCCESS);
}

TEST_F(SimDeviceFileTest, InterruptReportOfWrongSizeIsRefused) {
  FakeSimulator peer(socket_path, info, [](const Request&) {
    Reply reply;
    // 3 bytes, where the reports above have 8.
    reply.payload = {1, 2, 3};
    return reply;
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  InterruptReport report{};
  EXPECT_EQ(file->ReadInterrupt(report, 70), win::ERROR_GEN_FAILURE);
  // On failure the report is left untouched, still all zero.
  EXPECT_EQ(report, InterruptReport{});
}

TEST_F(SimDeviceFileTest, OversizeRequestsAreRefusedBeforeSending) {
  int requests = 0;
  FakeSimulator peer(socket_path, info, [&](const Request&) {
    ++requests;
    return Reply{};
  });
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(Open(file), win::ERROR_SUCCESS);
  // One byte more than the largest transfer allowed.
  std::vector<std::uint8_t> big(kMaxTransfer + 1);
  std::size_t count = 0;
  EXPECT_EQ(file->Read(big, count), win::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(file->Write(big, count), win::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(file->Control({0xC0, 1, 0, 0}, std::span(big).first(sim::kMaxControlData + 1), count),
            win::ERROR_INVALID_PARAMETER);
  // The handler never sees Hello, so a count of zero shows that none of the three oversized
  // requests reached the peer.
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace pw::platform::stillimage
