// IoObject: construction, opening and the command operations over DoIo.
#include "transport/io_object.h"

#include <cinttypes>
#include <cstring>

#include "debug_log/debug_log.h"
#include "platform/stillimage/device_path.h"
#include "transport/sense_decoder.h"

namespace pw::engine {

namespace {

// For example, the bytes 00 00 01 02 give 258.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t BigEndian24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// RequestSense asks for the short length, or for the long one only during a running scan of a
// long-sense window.
constexpr std::uint8_t kShortSenseLength = 22;
constexpr std::uint8_t kLongSenseLength = 32;
constexpr std::uint32_t kMaxInquiryLength = 255;
constexpr std::uint32_t kMaxLogicalUnit = 7;
constexpr std::uint8_t kInquiryProbeLength = 5;

}  // namespace

IoObject::IoObject() = default;

// IoLockEnd runs first, so an open bracket is ended before TerminateDevice releases any holder and
// closes the event.
IoObject::~IoObject() {
  IoObject::IoLockEnd();
  IoObject::TerminateDevice();
}

bool IoObject::InitializeDevice(const DeviceRecord& record) { return IoObjectInitializeDevice(record); }

// The record is copied before the event is created, so a failed initialisation still leaves
// record_ and its lock name in place.
bool IoObject::IoObjectInitializeDevice(const DeviceRecord& record) {
  LogMessage(1, "=>IoObject::InitializeDevice()");
  record_ = record;
  const std::string name(record_.LockNameText());
  LogMessage(1, " Try to create event (%s)", name.c_str());
  auto event = std::make_shared<platform::sync::NamedEvent>(CreateAccessEvent(name));
  bool result = event->IsValid();
  if (result) {
    std::lock_guard lock(state_mutex_);
    access_event_ = std::move(event);
    // A fresh event starts with no thread or job holding the lock.
    holder_ = Holder{};
  } else {
    // With no usable event the object is torn down at once and the caller sees kErrorTransport.
    error_ = kErrorTransport;
    TerminateDevice();
  }
  LogMessage(1, "<=IoObject::InitializeDevice() ret=%d", result ? 1 : 0);
  return result;
}

// Always answers true, whether or not anything was held or open.
bool IoObject::TerminateDevice() {
  // Whoever holds the lock through this object, it goes with the device.
  Release();
  CloseAccessEvent();
  return true;
}

bool IoObject::CheckDevice() { return true; }

bool IoObject::RunCommand(const CommandBlock& block, std::uint8_t* buffer, std::uint32_t read_length,
                          std::uint32_t write_length) {
  return DoIo(block.data(), buffer, read_length, write_length);
}

bool IoObject::TestUnitReady(std::uint8_t control) {
  return RunCommand(MakeTestUnitReady(control), nullptr, 0, 0);
}

bool IoObject::TestUnitReady() { return TestUnitReady(0); }

bool IoObject::Inquiry(std::uint8_t* buffer, std::uint32_t length, std::uint32_t unit) {
  LogMessage(1, "=>IoObject::Inquiry()");
  bool result = false;
  // Validation happens before any exchange, so an invalid argument sends nothing to the device.
  if (length == 0 || length > kMaxInquiryLength || unit > kMaxLogicalUnit) {
    error_ = kErrorInvalidArgument;
  } else {
    const auto lun = static_cast<std::uint8_t>(unit);
    std::uint8_t probe[kInquiryProbeLength] = {};
    // The probe asks for 5 bytes even when the caller wants fewer; only then
    // is the reply copied into the caller's buffer.
    result = RunCommand(MakeInquiry(lun, kInquiryProbeLength), probe, kInquiryProbeLength, 0);
    if (result) {
      // The device's additional length, in the 8 bits the block carries.
      std::uint32_t n = static_cast<std::uint8_t>(probe[4] + kInquiryProbeLength);
      if (n > length) n = length;
      result = RunCommand(MakeInquiry(lun, static_cast<std::uint8_t>(n)), buffer, n, 0);
      if (result) {
        LogMessage(1, "Dump Inquiry");
        HexDump(1, buffer, n);
      }
    }
  }
  LogMessage(1, "<=IoObject::Inquiry() Ret=%d", result ? 1 : 0);
  return result;
}

bool IoObject::Inquiry(std::uint8_t* buffer, std::uint32_t length) { return Inquiry(buffer, length, 0); }

bool IoObject::RequestSense() {
  // For example, after SetWindow with descriptor byte 40 equal to 2 and a successful Scan, 32
  // bytes are asked for; otherwise 22.
  const std::uint8_t length = (long_sense_window_ && scan_running_) ? kLongSenseLength : kShortSenseLength;
  // Nothing of an older sense may survive into this one's decoding.
  std::memset(sense_, 0, sizeof sense_);
  // False here means either the exchange failed or the decoded sense holds an error.
  if (!RunCommand(MakeRequestSense(length), sense_, length, 0)) return false;
  return ProcessSense();
}

bool IoObject::MediaCheck(std::uint8_t qualifier, std::uint8_t length, std::uint8_t* buffer) {
  return RunCommand(MakeMediaCheck(qualifier, length), buffer, length, 0);
}

bool IoObject::ReleaseUnit(std::uint8_t value) {
  // The scan counts as stopped even if the release fails.
  scan_running_ = false;
  const bool result = RunCommand(MakeReleaseUnit(value), nullptr, 0, 0);
  first_read_pending_ = true;
  return result;
}

bool IoObject::ReserveUnit() { return RunCommand(MakeReserveUnit(), nullptr, 0, 0); }

bool IoObject::Scan(bool first, bool second) {
  // A failed Scan also clears scan_running_, so a later RequestSense falls back to the short
  // length.
  scan_running_ = RunCommand(MakeScan(first, second), nullptr, 0, 0);
  return scan_running_;
}

bool IoObject::SetWindow(const std::uint8_t* descriptor, std::uint32_t length) {
  // A descriptor too short to hold byte 40 or byte 65 clears the matching flag.
  long_sense_window_ = length >= 41 && (descriptor[40] == 2 || descriptor[40] == 3);
  multifeed_check_window_ = length >= 66 && (descriptor[65] & 0x40) != 0;
  const bool result =
      RunCommand(MakeSetWindow(length), const_cast<std::uint8_t*>(descriptor), 0, length);
  // Set even when the command fails, so every new window rearms the deferral in FilterAfterIo.
  first_read_pending_ = true;
  return result;
}

bool IoObject::Read(std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type, std::uint8_t extra) {
  return Read(buffer, length, data_type, data_type::kDefaultQualifier, extra);
}

bool IoObject::Read(std::uint8_t* buffer, std::uint32_t length, std::uint8_t type, std::uint16_t qualifier,
                    std::uint8_t extra) {
  // Cleared before the exchange: FilterAfterIo defers a multifeed only while first_read_pending_
  // is set, so one reported by this image read or later is not deferred.
  if (first_read_pending_ && type == data_type::kImage) first_read_pending_ = false;
  bool result = RunCommand(MakeRead10(type, extra, qualifier, length), buffer, length, 0);
  // A deferred multifeed surfaces on the first successful image read of a multifeed-check window,
  // and only once.
  if (type == data_type::kImage && multifeed_check_window_ && multifeed_deferred_ && result) {
    // The multifeed that an earlier command of this window reported.
    multifeed_deferred_ = false;
    error_ = kErrorMultifeed;
    result = false;
  }
  return result;
}

bool IoObject::Send(const std::uint8_t* buffer, std::uint32_t length, std::uint8_t type, std::uint16_t qualifier) {
  // The write phase only reads the buffer.
  return RunCommand(MakeSend10(type, qualifier, length), const_cast<std::uint8_t*>(buffer), 0, length);
}

bool IoObject::ObjectPosition(std::uint8_t value) {
  return RunCommand(MakeObjectPosition(value), nullptr, 0, 0);
}

bool IoObject::ProcessSense() {
  LogMessage(1, "=>IoObject::ProcessSense() ");
  // On a failure the fields are taken at offsets 3, 22, 25 and 28; after a 22-byte sense, bytes 22
  // to 31 are still the zeros RequestSense wrote, so values 1 to 3 read 0.
  error_ = DecodeSense(sense_);
  const bool result = error_ == 0;
  if (result) {
    // Success clears all four, so no older values outlive a clean sense.
    sense_information_ = sense_value1_ = sense_value2_ = sense_value3_ = 0;
  } else {
    sense_information_ = BigEndian32(sense_ + 3);
    sense_value1_ = BigEndian24(sense_ + 22);
    sense_value2_ = BigEndian24(sense_ + 25);
    sense_value3_ = BigEndian32(sense_ + 28);
  }
  LogMessage(1, "Sense data -- ASC & ASCQ=%x sense errorcode=%d long-error=%i",
             static_cast<unsigned>(sense_[12] << 8 | sense_[13]), sense_[0], static_cast<int>(error_));
  LogMessage(1, "<=IoObject::ProcessSense() Ret=%d", result ? 1 : 0);
  return result;
}

// No-op here; an override can see the exchange before it runs.
void IoObject::FilterBeforeIo(const std::uint8_t*, std::uint8_t*, std::uint32_t, std::uint32_t) {}

// A multifeed failure before the first image read of a multifeed-check window is turned into
// success and stored; Read reports it later as kErrorMultifeed.
void IoObject::FilterAfterIo(const std::uint8_t*, std::uint8_t*, std::uint32_t, std::uint32_t, bool& result) {
  if (first_read_pending_ && multifeed_check_window_ && !result && error_ == kErrorMultifeed) {
    LogMessage(1,
               " IoObject::FilterAfterIo() ==> Multifeed before 1st read image, store multifeed event and "
               "reset error");
    multifeed_deferred_ = true;
    error_ = 0;
    result = true;
  }
}

// The name comes from AccessLockName alone; this method only logs the input and the result.
std::string IoObject::GetLockName(std::string_view device_path) {
  const std::string name = platform::stillimage::AccessLockName(device_path);
  const std::string input(device_path);
  LogMessage(1, " GetLockName, Input=%s , Output=%s", input.c_str(), name.c_str());
  return name;
}

}  // namespace pw::engine
