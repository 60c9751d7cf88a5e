// Bulk, control, port and interrupt exchanges with the simulated scanner.
#include "sim_device_file.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "platform/win_error.h"
#include "connection_pool.h"

namespace pw::platform::stillimage::sim {

namespace {

// A byte view without copying, used to send the wire setup struct as raw bytes.
std::span<const std::uint8_t> Bytes(const void* data, std::size_t size) {
  return {static_cast<const std::uint8_t*>(data), size};
}

// A NUL-terminated UTF-16 text within a fixed array; nullopt when it has no NUL.
std::optional<std::u16string> FixedText(const char16_t* text, std::size_t capacity) {
  // For example, a capacity of 4 holding u"AB\0\0" gives "AB". Four non-NUL units give nullopt,
  // which makes Greet and GetPortInfo fail.
  const char16_t* end = std::find(text, text + capacity, u'\0');
  if (end == text + capacity) return std::nullopt;
  return std::u16string(text, end);
}

// Adds kReplyGraceMs to the timeout sent to the simulator, so the client waits a little longer
// than the simulator's own timeout before giving up on the reply.
Clock::time_point ReplyDeadline(std::uint32_t timeout_ms) {
  return DeadlineAfter(timeout_ms + kReplyGraceMs);
}

}  // namespace

// A pooled connection for the same socket path is reused with the descriptor its greeting
// reported. Otherwise a fresh greeting is made. On failure file is left untouched, and the closed
// connection of the discarded object is not pooled.
std::uint32_t SimDeviceFile::Open(std::string path, UsbAddress address, std::filesystem::path socket_path,
                                  std::unique_ptr<DeviceFile>& file) {
  auto opened = std::make_unique<SimDeviceFile>(Token(), std::move(path), std::move(address), std::move(socket_path));
  if (auto pooled = TakePooledConnection(opened->socket_path_)) {
    opened->connection_ = std::move(pooled->connection);
    opened->descriptor_ = pooled->descriptor;
  } else if (const std::uint32_t error = opened->Greet(opened->connection_)) {
    return error;
  }
  file = std::move(opened);
  return win::ERROR_SUCCESS;
}

// ReturnPooledConnection drops a closed connection, so only connections still open are offered
// again.
SimDeviceFile::~SimDeviceFile() {
  // Failed exchanges closed the connection, so one that is still open is in step.
  ReturnPooledConnection(socket_path_, {std::move(connection_), descriptor_});
}

std::uint32_t SimDeviceFile::Greet(WireConnection& connection) {
  if (const std::uint32_t error = connection.Connect(socket_path_)) return error;
  const auto deadline = DeadlineAfter(kHelloTimeoutMs);
  wire::FrameHeader header{};
  wire::DeviceInfo info{};
  std::uint32_t error = connection.Send(wire::Op::Hello, 0, 0, {}, deadline);
  if (!error) error = connection.ReceiveHeader(wire::Op::Hello, sizeof info, header, deadline);
  // A success status needs a full DeviceInfo payload. An error status may come with no payload at
  // all.
  if (!error && header.status == win::ERROR_SUCCESS && header.length != sizeof info) error = win::ERROR_GEN_FAILURE;
  if (!error && header.length == sizeof info) {
    error = connection.Receive({reinterpret_cast<std::uint8_t*>(&info), sizeof info}, deadline);
  }
  // Any payload length other than zero or a full DeviceInfo is a protocol error.
  if (!error && header.length != 0 && header.length != sizeof info) error = win::ERROR_GEN_FAILURE;
  // The simulator's own status becomes the result once the transport has succeeded.
  if (!error) error = header.status;
  if (!error) {
    const auto serial = FixedText(info.serial, std::size(info.serial));
    const auto serial_utf8 = serial ? platform::Utf16ToUtf8(*serial) : std::nullopt;
    // A version mismatch, a serial without a NUL, or a serial that does not convert from UTF-16
    // counts as a general failure.
    if (info.version != wire::kVersion || !serial_utf8) {
      error = win::ERROR_GEN_FAILURE;
    } else if (info.vendor_id != address_.vendor_id || info.product_id != address_.product_id ||
               *serial_utf8 != address_.serial) {
      // Another device listens where ours should: ours is not attached.
      error = win::ERROR_DEVICE_NOT_CONNECTED;
    } else {
      // Cached for GetDeviceDescriptor and stored alongside the connection in the pool.
      descriptor_ = {info.vendor_id, info.product_id, info.release};
    }
  }
  // Every failure closes the connection, so a half-read reply never stays open or reaches the
  // pool.
  if (error) connection.Close();
  return error;
}

// After a failed exchange closed the connection, the next call reconnects and greets again.
std::uint32_t SimDeviceFile::EnsureConnected() {
  return connection_.connected() ? win::ERROR_SUCCESS : Greet(connection_);
}

// Only transport errors get here. A non-zero status sent by the simulator returns without closing,
// since the stream is still in step.
std::uint32_t SimDeviceFile::Finish(std::uint32_t error) {
  if (error) connection_.Close();
  return error;
}

std::uint32_t SimDeviceFile::Write(std::span<const std::uint8_t> data, std::size_t& written) {
  written = 0;
  // Oversized transfers are refused before anything is sent or connected.
  if (data.size() > kMaxTransfer) return win::ERROR_INVALID_PARAMETER;
  if (const std::uint32_t error = EnsureConnected()) return error;
  const std::uint32_t timeout = WriteTimeoutMs();
  const auto deadline = ReplyDeadline(timeout);
  wire::FrameHeader header{};
  std::uint32_t error = connection_.Send(wire::Op::BulkWrite, timeout, 0, {data}, deadline);
  if (!error) error = connection_.ReceiveHeader(wire::Op::BulkWrite, 0, header, deadline);
  // A reported count larger than what was sent is a protocol error and closes the connection.
  if (!error && header.arg0 > data.size()) error = win::ERROR_GEN_FAILURE;
  if (error) return Finish(error);
  // The count is kept even when the status is an error, so a partial write still reports how much
  // was written.
  written = header.arg0;
  return header.status;
}

std::uint32_t SimDeviceFile::Read(std::span<std::uint8_t> buffer, std::size_t& received) {
  received = 0;
  if (buffer.size() > kMaxTransfer) return win::ERROR_INVALID_PARAMETER;
  if (const std::uint32_t error = EnsureConnected()) return error;
  const std::uint32_t timeout = ReadTimeoutMs();
  const auto deadline = ReplyDeadline(timeout);
  wire::FrameHeader header{};
  std::uint32_t error =
      connection_.Send(wire::Op::BulkRead, static_cast<std::uint32_t>(buffer.size()), timeout, {}, deadline);
  if (!error) error = connection_.ReceiveHeader(wire::Op::BulkRead, buffer.size(), header, deadline);
  // The payload fills the front of the buffer. The received length is reported even when the
  // status is an error.
  if (!error) error = connection_.Receive(buffer.first(header.length), deadline);
  if (error) return Finish(error);
  received = header.length;
  return header.status;
}

std::uint32_t SimDeviceFile::GetDeviceDescriptor(DeviceDescriptor& descriptor) {
  if (const std::uint32_t error = EnsureConnected()) return error;
  descriptor = descriptor_;
  return win::ERROR_SUCCESS;
}

std::uint32_t SimDeviceFile::Control(const ControlSetup& setup, std::span<std::uint8_t> data,
                                     std::size_t& transferred) {
  transferred = 0;
  if (data.size() > kMaxControlData) return win::ERROR_INVALID_PARAMETER;
  if (const std::uint32_t error = EnsureConnected()) return error;
  // Bit 7 of the request type is the USB direction. For example, 0xC0 reads from the device, and
  // 0x40 writes to it.
  const bool to_host = (setup.request_type & 0x80) != 0;
  const wire::ControlSetup wire_setup{setup.request_type, setup.request, setup.value, setup.index,
                                      static_cast<std::uint16_t>(data.size())};
  const auto deadline = ReplyDeadline(WriteTimeoutMs());
  wire::FrameHeader header{};
  // A write to the device sends its data after the setup bytes. A read sends the setup bytes
  // alone.
  std::uint32_t error =
      to_host ? connection_.Send(wire::Op::Control, 0, 0, {Bytes(&wire_setup, sizeof wire_setup)}, deadline)
              : connection_.Send(wire::Op::Control, 0, 0, {Bytes(&wire_setup, sizeof wire_setup), data}, deadline);
  if (!error) error = connection_.ReceiveHeader(wire::Op::Control, to_host ? data.size() : 0, header, deadline);
  if (!error) error = connection_.Receive(data.first(header.length), deadline);
  if (error) return Finish(error);
  // The count is set only on success: a read uses the reply's length, and a write counts all the
  // data sent.
  if (header.status == win::ERROR_SUCCESS) transferred = to_host ? header.length : data.size();
  return header.status;
}

std::uint32_t SimDeviceFile::GetPortInfo(PortInfo& info) {
  if (const std::uint32_t error = EnsureConnected()) return error;
  // The port query uses the greeting's timeout rather than the transfer timeouts.
  const auto deadline = DeadlineAfter(kHelloTimeoutMs);
  wire::FrameHeader header{};
  wire::PortInfo port{};
  std::uint32_t error = connection_.Send(wire::Op::PortInfo, 0, 0, {}, deadline);
  if (!error) error = connection_.ReceiveHeader(wire::Op::PortInfo, sizeof port, header, deadline);
  if (!error && header.status == win::ERROR_SUCCESS && header.length != sizeof port) error = win::ERROR_GEN_FAILURE;
  if (!error && header.length != 0 && header.length != sizeof port) error = win::ERROR_GEN_FAILURE;
  if (!error) error = connection_.Receive({reinterpret_cast<std::uint8_t*>(&port), header.length}, deadline);
  if (error) return Finish(error);
  // A status from the simulator leaves the connection open, since its reply was read in full.
  if (header.status) return header.status;
  const auto serial = FixedText(port.serial, std::size(port.serial));
  // A speed above Super, a connected flag other than 0 or 1, or a serial without a NUL counts as a
  // protocol error, and the connection is closed.
  if (!serial || port.speed > static_cast<std::uint8_t>(wire::Speed::Super) || port.connected > 1) {
    return Finish(win::ERROR_GEN_FAILURE);
  }
  info.speed = static_cast<UsbSpeed>(port.speed);
  info.connected = port.connected == 1;
  info.serial = *serial;
  return win::ERROR_SUCCESS;
}

// Waits on a second connection, interrupt_, so a long wait does not hold the command connection.
// The mutex covers only the flags and the greeting, so CancelInterrupt can run while the exchange
// is in progress.
std::uint32_t SimDeviceFile::ReadInterrupt(InterruptReport& report, std::uint32_t timeout_ms) {
  {
    std::lock_guard lock(interrupt_mutex_);
    if (interrupt_waiting_) return win::ERROR_BUSY;  // one waiter per file
    if (!interrupt_.connected()) {
      if (const std::uint32_t error = Greet(interrupt_)) return error;
    }
    interrupt_waiting_ = true;
    interrupt_cancelled_ = false;
  }
  // kWaitForever sets no deadline. The timeout itself is still passed to the simulator.
  const auto deadline = timeout_ms == kWaitForever ? kNoDeadline : ReplyDeadline(timeout_ms);
  wire::FrameHeader header{};
  InterruptReport received{};
  std::uint32_t error = interrupt_.Send(wire::Op::InterruptRead, timeout_ms, 0, {}, deadline);
  if (!error) error = interrupt_.ReceiveHeader(wire::Op::InterruptRead, received.size(), header, deadline);
  if (!error && header.status == win::ERROR_SUCCESS && header.length != received.size()) {
    error = win::ERROR_GEN_FAILURE;
  }
  if (!error) error = interrupt_.Receive(std::span(received).first(header.length), deadline);

  std::lock_guard lock(interrupt_mutex_);
  interrupt_waiting_ = false;
  // A cancellation wins over any outcome, a received report included. The connection is closed, so
  // the next call greets again.
  if (interrupt_cancelled_) {
    interrupt_cancelled_ = false;
    interrupt_.Close();
    return win::ERROR_OPERATION_ABORTED;
  }
  // A transport error closes the interrupt connection for the same reason, while a simulator
  // status below leaves it open.
  if (error) {
    interrupt_.Close();
    return error;
  }
  if (header.status) return header.status;
  report = received;
  return win::ERROR_SUCCESS;
}

// Does nothing when no call is waiting. Otherwise the flag makes the waiting call return
// ERROR_OPERATION_ABORTED, whatever its exchange returned.
void SimDeviceFile::CancelInterrupt() {
  std::lock_guard lock(interrupt_mutex_);
  if (!interrupt_waiting_) return;
  interrupt_cancelled_ = true;
  interrupt_.Shutdown();
}

}  // namespace pw::platform::stillimage::sim
