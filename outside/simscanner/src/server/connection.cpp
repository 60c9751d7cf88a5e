// The requests of one client connection: every op of the cable, checked before use.
#include <poll.h>
#include <sys/eventfd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/text.h"
#include "platform/win_error.h"
#include "server/frame_io.h"
#include "server/served_device.h"
#include "platform/unique_fd.h"

namespace pw::simscanner {

using platform::UniqueFd;

namespace {

// The field is zero-filled and takes at most 63 UTF-16 units, so a zero always ends it. A serial
// that fails conversion leaves the field empty.
void FillSerial(char16_t (&field)[64], const std::string& serial) {
  std::memset(field, 0, sizeof field);
  const auto text = platform::Utf8ToUtf16(serial).value_or(u"");
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 63) * sizeof(char16_t));
}

template <typename T>
std::vector<std::uint8_t> Bytes(const T& record) {
  // The record is copied byte for byte in host layout; callers value-initialise it, so unset
  // fields go out as zeros.
  std::vector<std::uint8_t> out(sizeof record);
  std::memcpy(out.data(), &record, sizeof record);
  return out;
}

// A reply carrying only a status, with an empty payload.
bool ReplyStatus(int fd, wire::Op op, std::uint32_t status) { return WriteReply(fd, op, status, nullptr, 0); }

bool Hello(int fd, ServedDevice& served) {
  const DeviceOptions& o = served.device.options();
  wire::DeviceInfo info{};
  info.version = wire::kVersion;
  info.vendor_id = o.vendor_id;
  info.product_id = o.product_id;
  info.release = o.release;
  info.speed = o.speed;
  FillSerial(info.serial, o.serial);
  return WriteReply(fd, wire::Op::Hello, win::ERROR_SUCCESS, Bytes(info));
}

// ServeConnection answers this even while the device is unplugged, so a client can learn that it
// is disconnected.
bool PortInfo(int fd, ServedDevice& served) {
  wire::PortInfo info{};
  info.speed = served.device.options().speed;
  info.connected = served.plugged ? 1 : 0;
  // While unplugged, the serial stays all zeros and connected is 0.
  if (served.plugged) FillSerial(info.serial, served.device.options().serial);
  return WriteReply(fd, wire::Op::PortInfo, win::ERROR_SUCCESS, Bytes(info));
}

bool BulkWrite(int fd, ServedDevice& served, const Frame& frame) {
  // The same lock as BulkRead, so bulk exchanges from all connections run one at a time.
  std::lock_guard lock(served.bulk);
  const auto reply = served.device.BulkWrite(frame.payload.data(), frame.payload.size());
  // arg0 of the reply carries how many bytes the device took.
  return WriteReply(fd, wire::Op::BulkWrite, reply.status, nullptr, 0, reply.taken);
}

bool BulkRead(int fd, ServedDevice& served, const Frame& frame, std::vector<std::uint8_t>& buffer) {
  const std::uint32_t wanted = frame.header.arg0;
  // The size is checked before the device fills the shared buffer.
  if (wanted > wire::kMaxPayload) return ReplyStatus(fd, wire::Op::BulkRead, win::ERROR_INVALID_PARAMETER);
  const std::uint32_t timeout_ms = frame.header.arg1;  // 0: no time-out
  ScannerDevice::Reply reply;
  bool gave_up = false;
  {
    // The device hands its bytes over (slowly or once released, when asked to)
    // under the transfer lock; sending them is this client's affair, so one that
    // never takes them holds up nobody else.
    std::lock_guard lock(served.bulk);
    reply = served.device.BulkRead(wanted, buffer);
    if (reply.held) {
      // gave_up is the negation of what the hold's Wait returns for this time-out.
      gave_up = !served.device.hold().Wait(timeout_ms);
    } else if (reply.delay_ms > 0) {
      // With a delay of 500 and a time-out of 200, it sleeps 200 and then answers
      // ERROR_SEM_TIMEOUT. With a time-out of 0, it sleeps the full 500.
      gave_up = timeout_ms != 0 && reply.delay_ms > timeout_ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(gave_up ? timeout_ms : reply.delay_ms));
    }
  }
  // A host that gave up never sees the bytes the device sent meanwhile.
  if (gave_up) return ReplyStatus(fd, wire::Op::BulkRead, win::ERROR_SEM_TIMEOUT);
  // The buffer is reused by the next read on this connection, so it is sent before the loop reads
  // another frame.
  return WriteReply(fd, wire::Op::BulkRead, reply.status, buffer);
}

bool Control(int fd, ServedDevice& served, const Frame& frame) {
  wire::ControlSetup setup{};
  if (frame.payload.size() < sizeof setup) return ReplyStatus(fd, wire::Op::Control, win::ERROR_INVALID_PARAMETER);
  std::memcpy(&setup, frame.payload.data(), sizeof setup);
  // Bit 7 of the USB request type is the direction; when set, the data flows from device to host.
  const bool to_host = (setup.request_type & 0x80) != 0;
  const std::size_t extra = frame.payload.size() - sizeof setup;
  // An outgoing request must carry exactly setup.length data bytes after the setup.
  if (!to_host && extra != setup.length) return ReplyStatus(fd, wire::Op::Control, win::ERROR_INVALID_PARAMETER);
  // A request to the host carries no data; the device's reply supplies it.
  if (to_host && extra != 0) return ReplyStatus(fd, wire::Op::Control, win::ERROR_INVALID_PARAMETER);
  const ControlRequest request{setup.request_type, setup.request, setup.value, setup.index, setup.length};
  const auto reply = served.device.Control(request, frame.payload.data() + sizeof setup, extra);
  return WriteReply(fd, wire::Op::Control, reply.status, reply.data);
}

// Waits for a button report. Returns false when the connection must end (the client
// shut it down to cancel the read, or the device went away).
bool InterruptRead(int fd, ServedDevice& served, const Frame& frame) {
  // A press signals this eventfd, so the poll below wakes for it as well as for the client socket.
  UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return ReplyStatus(fd, wire::Op::InterruptRead, win::ERROR_NOT_ENOUGH_MEMORY);
  Buttons& buttons = served.device.buttons();
  buttons.AddWaiter(wake.get());
  // Declared after `wake`, so it is destroyed first: the waiter is removed on every return before
  // its eventfd closes.
  struct Unregister {
    Buttons& b;
    int efd;
    ~Unregister() { b.RemoveWaiter(efd); }
  } unregister{buttons, wake.get()};

  const std::uint32_t timeout_ms = frame.header.arg0;
  const bool forever = timeout_ms == win::INFINITE;
  // With INFINITE, the deadline is never read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
  for (;;) {
    // Checked before each wait: a press after AddWaiter is either taken here or has already
    // signalled `wake`.
    if (auto report = buttons.Take()) {
      return WriteReply(fd, wire::Op::InterruptRead, win::ERROR_SUCCESS,
                        std::vector<std::uint8_t>(report->begin(), report->end()));
    }
    int wait_ms = -1;
    if (!forever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ReplyStatus(fd, wire::Op::InterruptRead, win::ERROR_SEM_TIMEOUT);
      // Capped at 2^30 ms so the value fits the int that poll takes.
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    pollfd fds[2] = {{fd, POLLIN | POLLRDHUP, 0}, {wake.get(), POLLIN, 0}};
    const int n = ::poll(fds, 2, wait_ms);
    // EINTR falls through to another turn of the loop.
    if (n < 0 && errno != EINTR) return false;
    if (fds[0].revents != 0) return false;  // cancelled by the client, or the server closes it
    if (fds[1].revents != 0) {
      eventfd_t ignored;
      // The counter is drained so the next poll blocks until a new press.
      eventfd_read(wake.get(), &ignored);
    }
  }
}

}  // namespace

void ServeConnection(int fd, ServedDevice& served) {
  std::vector<std::uint8_t> buffer;  // image blocks of megabytes: allocated once per connection
  for (;;) {
    const std::optional<Frame> frame = ReadFrame(fd);
    // A bad frame header ends the connection, because the stream can no longer be resynchronised.
    if (!frame) return;  // closed, or a stream that can no longer be trusted
    const auto op = static_cast<wire::Op>(frame->header.op);
    if (op == wire::Op::PortInfo) {
      if (!PortInfo(fd, served)) return;
      continue;
    }
    // Every other op gets ERROR_DEVICE_NOT_CONNECTED while unplugged, but the connection stays
    // open.
    if (!served.plugged) {
      if (!ReplyStatus(fd, op, win::ERROR_DEVICE_NOT_CONNECTED)) return;
      continue;
    }
    bool ok = false;
    switch (op) {
      case wire::Op::Hello: ok = Hello(fd, served); break;
      case wire::Op::BulkWrite: ok = BulkWrite(fd, served, *frame); break;
      case wire::Op::BulkRead: ok = BulkRead(fd, served, *frame, buffer); break;
      case wire::Op::InterruptRead: ok = InterruptRead(fd, served, *frame); break;
      case wire::Op::Control: ok = Control(fd, served, *frame); break;
      // An unknown op is answered rather than dropped; its frame has already been read whole, so
      // the stream stays aligned.
      default: ok = ReplyStatus(fd, op, win::ERROR_NOT_SUPPORTED); break;
    }
    // Any reply that fails to write, or an interrupt read that must end, closes the connection.
    if (!ok) return;
  }
}

}  // namespace pw::simscanner
