// The command blocks of the simulated PW5150 other than the data-type transfers.
#include <algorithm>
#include <cstring>

#include "device/big_endian.h"
#include "device/inquiry.h"
#include "device/scanner_device.h"

namespace pw::simscanner {

ScannerDevice::Outcome ScannerDevice::Dispatch(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length) {
  switch (cdb[0]) {
    case 0x00: return TestUnitReady();
    case 0x03: return RequestSense(data, length);
    case 0x08: return MediaCheck(data, length);
    case 0x12: return Inquiry(cdb, data, length);
    case 0x16:  // RESERVE UNIT
      reserved_ = true;
      return {};
    case 0x17: return ReleaseUnit();
    case 0x1B: return Scan();
    case 0x24: return SetWindow(data, length);
    case 0x28: return Read(cdb[2], Be16(cdb + 4), data, length);
    case 0x2A: return Send(cdb[2], Be16(cdb + 4), data, length);
    case 0x31: return {};  // OBJECT POSITION: the carriage is always parked
    default: return {conditions::kInvalidOpcode, 0};
  }
}

ScannerDevice::Outcome ScannerDevice::Inquiry(const std::uint8_t* cdb, std::uint8_t* out, std::uint32_t length) {
  if ((cdb[1] >> 5) != 0) return {conditions::kNoSuchUnit, 0};  // one logical unit
  std::memcpy(out, inquiry_.data(), std::min<std::size_t>(length, inquiry_.size()));
  return {};
}

ScannerDevice::Outcome ScannerDevice::RequestSense(std::uint8_t* out, std::uint32_t length) {
  // Without a pending condition the reply says "no sense".
  const auto sense = sense_pending_ ? sense_ : BuildSense(Condition{0, 0}, 0);
  std::memcpy(out, sense.data(), std::min<std::size_t>(length, sense.size()));
  sense_pending_ = false;
  return {};
}

ScannerDevice::Outcome ScannerDevice::MediaCheck(std::uint8_t* out, std::uint32_t length) {
  if (paper_.jammed_sheet) return {conditions::kJam, 0};
  // Bit 0: paper in the feeder; 0x20: the feeder is closed and ready; 0x10: its cover is open.
  if (length > 0) {
    out[0] = static_cast<std::uint8_t>((paper_.HasPaper() ? 0x01 : 0x00) | (paper_.cover_open ? 0x10 : 0x20));
  }
  return {};
}

ScannerDevice::Outcome ScannerDevice::TestUnitReady() {
  if (paper_.jammed_sheet) return {conditions::kJam, 0};
  if (paper_.cover_open) return {conditions::kCoverOpen, 0};
  return {};
}

ScannerDevice::Outcome ScannerDevice::SetWindow(const std::uint8_t* data, std::uint32_t length) {
  const WindowResult parsed = ParseWindow(data, length);
  if (!parsed.window) return {parsed.error, 0};
  // A new window starts a new job: a sheet still in the paper path (its host
  // vanished before releasing it) is ejected first, as RELEASE UNIT would.
  if (stream_) ReleaseUnit();
  window_ = parsed.window;
  calibration_.SetWidth(window_->format.pixels);
  return {};
}

ScannerDevice::Outcome ScannerDevice::Scan() {
  if (!window_) return {conditions::kSequenceError, 0};
  if (paper_.jammed_sheet) return {conditions::kJam, 0};
  if (stream_) return {conditions::kSequenceError, 0};  // the last sheet was not released
  if (window_->background_only) {
    // A scan of the empty paper path: no sheet moves, nothing is counted.
    if (!lamp_.ReadyForScan()) return {conditions::kWarmingUp, 0};
    stream_.emplace(*window_);
    return {};
  }
  if (window_->feeder && paper_.cover_open) return {conditions::kCoverOpen, 0};
  if (!lamp_.ReadyForScan()) return {conditions::kWarmingUp, 0};

  LoadedSheet sheet;
  if (window_->feeder) {
    std::optional<LoadedSheet> picked = paper_.Pick();
    if (!picked) return {conditions::kNoPaper, 0};
    if (picked->spec.misfeed) {
      // The roller slipped: the sheet stays on the stack and the next try picks it.
      picked->spec.misfeed = false;
      paper_.PutBack(*picked);
      return {conditions::kNoPaper, 0};
    }
    sheet = *picked;
    nvram_.Add(window_->sides == SideLayout::Duplex ? nvram::kAdfDuplexCount : nvram::kAdfSimplexCount, 1);
    nvram_.Add(nvram::kPadScanCount, 1);
    nvram_.Add(nvram::kRollerCount, 1);
  } else {
    // An empty glass scans as sheet 0 of flatbed length.
    SheetSpec glass;
    glass.length = kFlatbedLength;
    sheet = paper_.Flatbed().value_or(LoadedSheet{0, glass});
    sheet.spec.jam_at.reset();
    sheet.spec.multifeed_at.reset();
    nvram_.Add(nvram::kFlatbedCount, 1);
  }
  nvram_.MarkFirstScan();
  last_sheet_skewed_ = false;
  if (window_->jpeg) {
    stream_.emplace(*window_, sheet, JpegTablesInForce());
  } else {
    stream_.emplace(*window_, sheet);
  }
  return {};
}

JpegTables ScannerDevice::JpegTablesInForce() const {
  // The tables the host sent last (data type 0x8B), else those of Annex K.
  JpegTables tables = AnnexKTables();
  if (const auto* sent = stores_.Register(kJpegTablesType, 0); sent != nullptr && sent->size() == tables.size()) {
    std::copy(sent->begin(), sent->end(), tables.begin());
  }
  return tables;
}

ScannerDevice::Outcome ScannerDevice::ReleaseUnit() {
  // The sheet leaves the paper path; a jammed one stays until it is cleared by hand.
  if (stream_) last_sheet_skewed_ = stream_->skewed();
  stream_.reset();
  reserved_ = false;
  return {};
}

ScannerDevice::Outcome ScannerDevice::ReadImage(std::uint8_t* out, std::uint32_t length) {
  if (!stream_) {
    std::memset(out, 0, length);
    return {conditions::kSequenceError, 0};
  }
  const PageStream::Chunk chunk = stream_->Read(out, length);
  if (chunk.unplugged) {
    cable_out_ = true;
    if (cable_pulled_) cable_pulled_();
    return {};
  }
  if (chunk.multifeed) nvram_.Add(nvram::kMultifeedCount, 1);
  if (chunk.jam && !paper_.jammed_sheet) {
    paper_.jammed_sheet = stream_->sheet_id();
    nvram_.Add(nvram::kJamCount, 1);
  }
  if (!chunk.condition) return {};
  return {chunk.condition, chunk.valid};
}

ScannerDevice::Outcome ScannerDevice::ReadBackground(std::uint8_t* out, std::uint32_t length) {
  if (!window_) return {conditions::kSequenceError, 0};
  const std::uint32_t sides = window_->sides == SideLayout::Duplex ? 2 : 1;
  const std::uint64_t size = static_cast<std::uint64_t>(window_->background_lines) * window_->line_bytes * sides;
  if (size != length) return {conditions::kLengthError, 0};
  // Front lines first, then the rear lines of a duplex window.
  std::uint8_t* at = out;
  for (std::uint32_t s = 0; s < sides; ++s) {
    Side side = s == 1 || window_->sides == SideLayout::RearOnly ? Side::Rear : Side::Front;
    const std::vector<std::uint8_t> line = BackgroundLine(window_->format, side);
    if (window_->ycc != YccTransfer::None) {
      // Pairs of lines in the window's YCC form; an odd last line is half a pair.
      std::vector<std::uint8_t> pair(YccPairBytes(window_->ycc, window_->format.pixels));
      EncodeYccPair(window_->ycc, line.data(), line.data(), window_->format.pixels, pair.data());
      for (std::uint32_t l = 0; l < window_->background_lines; l += 2) {
        const std::size_t part = l + 1 < window_->background_lines ? pair.size() : window_->line_bytes;
        std::memcpy(at, pair.data(), part);
        at += part;
      }
      continue;
    }
    for (std::uint32_t l = 0; l < window_->background_lines; ++l) {
      std::memcpy(at, line.data(), line.size());
      at += line.size();
    }
  }
  return {};
}

}  // namespace pw::simscanner
