// Phases of the command protocol, USB control requests and the control side of the device.
#include "device/scanner_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device/big_endian.h"
#include "device/inquiry.h"
#include "platform/win_error.h"

namespace pw::simscanner {

namespace {

// Outside a data-out phase, a bulk write of any other size stalls instead of starting a command.
constexpr std::size_t kCommandBlockSize = 10;
// Sent as the single byte of the status phase. Check condition means a sense is waiting for
// REQUEST SENSE.
constexpr std::uint8_t kGood = 0;
constexpr std::uint8_t kCheckCondition = 2;

enum class PhaseKind { None, In, Out };

// Which data phase an opcode has and how long it is.
PhaseKind DataPhaseOf(const std::uint8_t* cdb, std::uint32_t& length) {
  // Opcodes not listed have no data phase and go straight to status.
  length = 0;
  switch (cdb[0]) {
    case 0x03:  // REQUEST SENSE
    case 0x08:  // MEDIA CHECK
    case 0x12:  // INQUIRY
      // A one-byte allocation length, so at most 255 bytes.
      length = cdb[4];
      return PhaseKind::In;
    case 0x28:  // READ(10)
      // A 24-bit big-endian transfer length in bytes 6..8.
      length = Be24(cdb + 6);
      return PhaseKind::In;
    case 0x24:  // SET WINDOW
    case 0x2A:  // SEND(10)
      length = Be24(cdb + 6);
      return PhaseKind::Out;
    default:
      return PhaseKind::None;
  }
}

}  // namespace

// Nvram's constructor loads or creates the image for the serial and can throw FolderRefused, so a
// refused folder stops construction.
ScannerDevice::ScannerDevice(const DeviceOptions& options)
    : options_(options),
      inquiry_(BuildInquiry()),
      nvram_(options.serial),
      lamp_(options.warmup_reads),
      calibration_(options.calibration_polls) {}

// Either feeds the pending data-out phase or starts a new command. Example: a 72-byte SET WINDOW
// written as 64 then 8 bytes dispatches only after the second write.
ScannerDevice::Reply ScannerDevice::BulkWrite(const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  Reply reply;
  if (cable_out_) {
    reply.status = win::ERROR_DEVICE_NOT_CONNECTED;
    return reply;
  }
  if (phase_ == Phase::DataOut) {
    // Bytes past the announced length are not taken. The caller sees this in `taken`.
    const std::size_t take = std::min(size, data_length_ - data_done_);
    std::memcpy(data_.data() + data_done_, data, take);
    data_done_ += take;
    reply.taken = static_cast<std::uint32_t>(take);
    if (data_done_ == data_length_) FinishDataOut();
    return reply;
  }
  if (size != kCommandBlockSize) {
    reply.status = win::ERROR_GEN_FAILURE;  // the bulk-out pipe stalls
    return reply;
  }
  StartCommand(data);
  reply.taken = kCommandBlockSize;
  return reply;
}

// Order per command: data-in reads until data_in_limit_, then one status byte returns the device
// to Idle. Any read outside these phases times out.
ScannerDevice::Reply ScannerDevice::BulkRead(std::uint32_t wanted, std::vector<std::uint8_t>& data) {
  std::lock_guard lock(mutex_);
  Reply reply;
  data.clear();
  if (cable_out_) {
    // Also the data phase of the read that met the unplug point: none of it arrives.
    reply.status = win::ERROR_DEVICE_NOT_CONNECTED;
    return reply;
  }
  // Every read of the command reports the delay and hold set by an injected fault.
  reply.delay_ms = delay_ms_;
  reply.held = hold_.held();
  // A Short fault can leave the limit already reached, so the status byte is served at once.
  if (phase_ == Phase::DataIn && data_done_ >= data_in_limit_) phase_ = Phase::StatusPhase;
  if (phase_ == Phase::DataIn) {
    // Example: limit 100 and 64-byte reads give 64 bytes, then 36, then the status byte.
    const std::size_t give = std::min<std::size_t>(wanted, data_in_limit_ - data_done_);
    data.assign(data_.begin() + static_cast<std::ptrdiff_t>(data_done_),
                data_.begin() + static_cast<std::ptrdiff_t>(data_done_ + give));
    data_done_ += give;
    if (data_done_ >= data_in_limit_) phase_ = Phase::StatusPhase;
    return reply;
  }
  // A zero-length read in the status phase does not consume the status and times out.
  if (phase_ == Phase::StatusPhase && wanted > 0) {
    data.push_back(status_byte_);
    phase_ = Phase::Idle;
    data_length_ = 0;
    delay_ms_ = 0;
    return reply;
  }
  reply.status = win::ERROR_SEM_TIMEOUT;  // nothing to send
  return reply;
}

// Each command clears per-command state, applies at most one injected fault, then either waits for
// data-out or dispatches at once and sets up the data-in phase.
void ScannerDevice::StartCommand(const std::uint8_t* cdb) {
  std::memcpy(cdb_.data(), cdb, kCommandBlockSize);
  ++commands_;
  lamp_.Activity();
  const std::uint8_t opcode = cdb_[0];
  // Flash reads (type 0x6B) and sends (type 0x86) keep the flash position between commands. Every
  // other command rewinds it.
  const bool flash = (opcode == 0x28 && cdb_[2] == 0x6B) || (opcode == 0x2A && cdb_[2] == 0x86);
  if (!flash) stores_.RewindFlash();
  // A pending sense survives only until the next command that is not REQUEST SENSE.
  if (opcode != 0x03) sense_pending_ = false;

  std::optional<std::uint8_t> data_type;
  if (opcode == 0x28 || opcode == 0x2A) data_type = cdb_[2];
  forced_failure_.reset();
  delay_ms_ = 0;
  hold_.Set(false);
  std::uint32_t length = 0;
  const PhaseKind kind = DataPhaseOf(cdb_.data(), length);
  std::uint32_t short_by = 0;
  // A Sense fault replaces the command's result without dispatching it. Short trims the data-in
  // phase. Slow and Hold only change how reads are answered.
  if (const auto fault = faults_.Take(opcode, data_type)) {
    switch (fault->kind) {
      case CommandFault::Kind::Sense: forced_failure_ = Condition{fault->sense_key, fault->asc}; break;
      case CommandFault::Kind::Short: short_by = fault->bytes; break;
      case CommandFault::Kind::Slow: delay_ms_ = fault->delay_ms; break;
      case CommandFault::Kind::Hold: hold_.Set(true); break;
    }
  }

  // data_ grows and never shrinks. Only the first `length` bytes belong to this command.
  if (data_.size() < length) data_.resize(length);
  data_length_ = length;
  data_done_ = 0;
  // Image blocks are written whole by the page; everything else starts from zeros.
  const bool image = opcode == 0x28 && cdb_[2] == 0x00 && !forced_failure_;
  if (!image && length > 0) std::memset(data_.data(), 0, length);
  // Data-out commands are dispatched in FinishDataOut once all their bytes have arrived. A zero
  // length dispatches immediately.
  if (kind == PhaseKind::Out) {
    phase_ = Phase::DataOut;
    if (length == 0) FinishDataOut();
    return;
  }
  Outcome outcome;
  if (forced_failure_) {
    outcome.failure = forced_failure_;
  } else {
    outcome = Dispatch(cdb_.data(), data_.data(), length);
    if (!outcome.failure && cdb_[0] == 0x28 && cdb_[2] == 0x42 && stream_ && length >= 4) {
      // During a scan the status word reports the page marks of the last block.
      PutBe32(data_.data(), stream_->TakeStatusWord());
    }
    if (outcome.failure && kind == PhaseKind::In && cdb_[0] == 0x28 && cdb_[2] != 0x00) {
      if (length > 0) std::memset(data_.data(), 0, length);  // a refused read sends zeros
    }
  }
  // Example: length 512 with short_by 12 sends 500 bytes. A short_by of at least the length sends
  // none.
  data_in_limit_ = length - std::min(length, short_by);
  EndCommand(outcome);
  // A data-in command whose limit is 0 skips straight to the status byte.
  phase_ = (kind == PhaseKind::In && data_in_limit_ > 0) ? Phase::DataIn : Phase::StatusPhase;
}

// Dispatches the buffered data-out bytes, unless a Sense fault already decided the result.
void ScannerDevice::FinishDataOut() {
  Outcome outcome;
  if (forced_failure_) {
    outcome.failure = forced_failure_;
  } else {
    outcome = Dispatch(cdb_.data(), data_.data(), static_cast<std::uint32_t>(data_length_));
  }
  EndCommand(outcome);
  phase_ = Phase::StatusPhase;
}

// The sense built here stays pending for REQUEST SENSE. StartCommand drops it on any other
// command.
void ScannerDevice::EndCommand(const Outcome& outcome) {
  if (outcome.failure) {
    status_byte_ = kCheckCondition;
    sense_ = BuildSense(*outcome.failure, outcome.information);
    sense_pending_ = true;
  } else {
    status_byte_ = kGood;
  }
}

// Only three requests are answered, and everything else stalls. The payload arguments are ignored.
ScannerDevice::Reply ScannerDevice::Control(const ControlRequest& request, const std::uint8_t* data,
                                            std::size_t size) {
  (void)data;
  (void)size;
  std::lock_guard lock(mutex_);
  Reply reply;
  if (cable_out_) {
    reply.status = win::ERROR_DEVICE_NOT_CONNECTED;
    return reply;
  }
  // Bit 7 of bmRequestType set means a device-to-host transfer.
  const bool to_host = (request.request_type & 0x80) != 0;
  std::vector<std::uint8_t> answer;
  if (request.request_type == 0xC0 && request.request == 0x0C) {
    answer = {0x01};  // the vendor probe: "still here"
  } else if (request.request_type == 0x80 && request.request == 0x00) {
    answer = {0x00, 0x00};  // GET_STATUS: bus powered, no remote wake-up
  } else if (request.request_type == 0x80 && request.request == 0x06 && (request.value >> 8) == 1) {
    // USB device descriptor: bcdUSB 2.0, vendor-specific class, 64-byte endpoint 0, string indices
    // 1..3, one configuration.
    answer = {18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1};
    // Vendor, product and release are stored little-endian, as USB descriptors require.
    answer[8] = static_cast<std::uint8_t>(options_.vendor_id);
    answer[9] = static_cast<std::uint8_t>(options_.vendor_id >> 8);
    answer[10] = static_cast<std::uint8_t>(options_.product_id);
    answer[11] = static_cast<std::uint8_t>(options_.product_id >> 8);
    answer[12] = static_cast<std::uint8_t>(options_.release);
    answer[13] = static_cast<std::uint8_t>(options_.release >> 8);
  } else {
    reply.status = win::ERROR_GEN_FAILURE;  // the control pipe stalls
    return reply;
  }
  if (to_host) {
    // Never more than the host's wLength. Example: a request for 8 bytes of the descriptor gets
    // its first 8.
    answer.resize(std::min<std::size_t>(answer.size(), request.length));
    reply.data = std::move(answer);
  }
  return reply;
}

// The host-side controls take the same mutex as the bus calls, so setup never interleaves with a
// command.
std::vector<std::uint32_t> ScannerDevice::LoadSheets(const std::vector<SheetSpec>& sheets) {
  std::lock_guard lock(mutex_);
  return paper_.Load(sheets);
}

void ScannerDevice::ClearFeeder() {
  std::lock_guard lock(mutex_);
  paper_.ClearFeeder();
}

std::uint32_t ScannerDevice::SetFlatbed(const SheetSpec& sheet) {
  std::lock_guard lock(mutex_);
  return paper_.SetFlatbed(sheet);
}

void ScannerDevice::ClearFlatbed() {
  std::lock_guard lock(mutex_);
  paper_.ClearFlatbed();
}

void ScannerDevice::SetCoverOpen(bool open) {
  std::lock_guard lock(mutex_);
  paper_.cover_open = open;
}

// Dropping the stream as well ends any scan that was interrupted by the jam.
void ScannerDevice::ClearJam() {
  std::lock_guard lock(mutex_);
  paper_.jammed_sheet.reset();
  stream_.reset();
}

void ScannerDevice::InjectFault(const CommandFault& fault) {
  std::lock_guard lock(mutex_);
  faults_.Add(fault);
}

void ScannerDevice::ForceLampWarmup(std::uint32_t reads) {
  std::lock_guard lock(mutex_);
  lamp_.ForceWarmup(reads);
}

bool ScannerDevice::AdvanceIdle(std::uint32_t minutes) {
  std::lock_guard lock(mutex_);
  // The idle thresholds come from the NVRAM words, so they follow whatever the host last wrote
  // there.
  return lamp_.AdvanceIdle(minutes, nvram_.Word(nvram::kPowerSavingTime), nvram_.Word(nvram::kPowerOffTime));
}

// Resets only volatile state. The NVRAM, the paper (including a jammed sheet) and the command
// count are left as they were.
void ScannerDevice::PowerCycle() {
  std::lock_guard lock(mutex_);
  phase_ = Phase::Idle;
  data_length_ = 0;
  sense_pending_ = false;
  delay_ms_ = 0;
  hold_.Release();
  window_.reset();
  stream_.reset();
  reserved_ = false;
  last_sheet_skewed_ = false;
  cable_out_ = false;
  lamp_.Reset();
  calibration_.Reset();
  stores_.RewindFlash();
  faults_.Clear();
  buttons_.Clear();
}

void ScannerDevice::OnCableOut(std::function<void()> pulled) {
  std::lock_guard lock(mutex_);
  cable_pulled_ = std::move(pulled);
}

// A snapshot taken under the lock, so all of its fields are consistent with one another.
DeviceStatus ScannerDevice::Status() const {
  std::lock_guard lock(mutex_);
  DeviceStatus s;
  s.plugged = !cable_out_;
  s.sleeping = lamp_.sleeping();
  s.feeder_sheets = static_cast<std::uint32_t>(paper_.FeederCount());
  s.flatbed_loaded = paper_.Flatbed().has_value();
  s.cover_open = paper_.cover_open;
  s.jammed = paper_.jammed_sheet.has_value();
  s.scanning = stream_.has_value();
  switch (lamp_.lamp()) {
    case LampPower::Lamp::Off: s.lamp = "off"; break;
    case LampPower::Lamp::Warming: s.lamp = "warming"; break;
    case LampPower::Lamp::Ready: s.lamp = "ready"; break;
    case LampPower::Lamp::Dim: s.lamp = "dim"; break;
  }
  s.idle_minutes = lamp_.idle_minutes();
  s.pending_buttons = static_cast<std::uint32_t>(buttons_.Pending());
  s.commands = commands_;
  s.simplex_count = nvram_.Counter(nvram::kAdfSimplexCount);
  s.duplex_count = nvram_.Counter(nvram::kAdfDuplexCount);
  s.flatbed_count = nvram_.Counter(nvram::kFlatbedCount);
  s.roller_count = nvram_.Counter(nvram::kRollerCount);
  s.multifeed_count = nvram_.Counter(nvram::kMultifeedCount);
  s.jam_count = nvram_.Counter(nvram::kJamCount);
  s.power_saving_minutes = nvram_.Word(nvram::kPowerSavingTime);
  s.power_off_minutes = nvram_.Word(nvram::kPowerOffTime);
  s.calibrated = nvram_.calibrated();
  s.nvram_kept = nvram_.kept();
  s.held = hold_.waiting();
  return s;
}

}  // namespace pw::simscanner
