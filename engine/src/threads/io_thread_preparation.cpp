// The I/O thread's job preparation: window, tuning, tables, calibration, gamma and the feeder's set-up data.
#include <cstring>

#include "background/background_raster.h"
#include "calibration/calibration.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "host/wire_words.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "tagged_data/jpeg_tables.h"
#include "threads/io_thread_runner.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

constexpr std::uint8_t kTuneFirstPair = 0x95;   // portions 0 and 3
constexpr std::uint8_t kTuneSecondPair = 0x96;  // portions 1 and 2
// The window data is eight header bytes, with the descriptor's length as a big-endian word at
// offset 6, followed by the descriptor itself.
constexpr std::uint32_t kWindowDataSize = 8 + kWindowDescriptorSize;
// Two quantisation tables lie back to back, luminance first, the same layout whether they are sent
// or read back.
constexpr std::uint32_t kJpegTablesSize = 2 * tagged_data::kQuantisationSize;

}  // namespace

// Each preparation transfer goes through here, so a refused send always reaches Fail.
void IoThreadRunner::Send(const std::uint8_t* data, std::uint32_t length, std::uint8_t type,
                          std::uint16_t qualifier) {
  if (!io_.Send(data, length, type, qualifier)) Fail();
}

void IoThreadRunner::SendWindow() {
  std::uint8_t data[kWindowDataSize] = {};
  PutBe16(data + 6, kWindowDescriptorSize);
  WindowDescriptor descriptor{};
  model_.GetWindowDescriptor(descriptor, job_.IOScanParameter);
  std::memcpy(data + 8, descriptor.data(), descriptor.size());
  LogMessage(1, "Dump Window Descriptor");
  HexDump(1, data, sizeof data);
  LogMessage(1, "IOThread:Set Window");
  if (!io_.SetWindow(data, sizeof data)) Fail();
  // The window is remembered so that Prepare can skip it for a job with identical parameters.
  // Clearing GammaSent makes Prepare send the gamma tables again after every new window.
  job_.LastWindowParameter = job_.IOScanParameter;
  job_.LastWindowValid = true;
  job_.GammaSent = false;
}

void IoThreadRunner::SendScanLengthTuning() {
  // There are two sends, each pairing a portion with its partner: index 0 with 3 and index 1 with
  // 2. Bit 0 of the qualifier is the first portion's direction. Only when the inquiry bit is set
  // are both line counts sent (4 bytes, not 2), with bit 1 set when the two directions differ.
  for (int index = 0; index < 2; ++index) {
    const int paired = index == 0 ? 3 : 2;
    std::uint8_t data[4];
    PutBe16(data, job_.TuneLines[index]);
    PutBe16(data + 2, job_.TuneLines[paired]);
    auto qualifier = static_cast<std::uint16_t>(job_.TuneDirections[index] & 1);
    std::uint32_t length = 2;
    if (Inquiry(128, 0x10)) {
      length = 4;
      qualifier |= static_cast<std::uint16_t>(((job_.TuneDirections[index] ^ job_.TuneDirections[paired]) & 1) << 1);
    }
    Send(data, length, index == 0 ? kTuneFirstPair : kTuneSecondPair, qualifier);
  }
}

void IoThreadRunner::ExchangeJpegTables() {
  tagged_data::JpegTables& tables = tagged_data::KeptJpegTables();
  std::uint8_t data[kJpegTablesSize];
  // With this argument, the host's kept tables go to the device. Otherwise the device's tables are
  // read back and overwrite the kept ones.
  if (job_.IOScanParameter.CompressionArgument == 0x80) {
    std::memcpy(data, tables.luminance_quantisation.data(), tagged_data::kQuantisationSize);
    std::memcpy(data + tagged_data::kQuantisationSize, tables.chrominance_quantisation.data(), tagged_data::kQuantisationSize);
    Send(data, sizeof data, data_type::kScanTimeRecord, 0x0D0A);
    return;
  }
  if (!io_.Read(data, sizeof data, data_type::kScanTimeRecord, data_type::kDefaultQualifier, 0)) Fail();
  std::memcpy(tables.luminance_quantisation.data(), data, tagged_data::kQuantisationSize);
  std::memcpy(tables.chrominance_quantisation.data(), data + tagged_data::kQuantisationSize, tagged_data::kQuantisationSize);
}

void IoThreadRunner::SendConcernAreas() {
  const EngineState& engine = Engine();
  for (std::uint32_t slot = 0; slot < engine.concern_area_count; ++slot) {
    std::uint8_t empty[4] = {};
    const std::uint8_t* record = empty;
    std::size_t available = sizeof empty;
    if (slot < engine.concern_areas.size() && !engine.concern_areas[slot].empty()) {
      record = engine.concern_areas[slot].data();
      available = engine.concern_areas[slot].size();
    } else {
      // An empty or missing slot sends a header-only record: its first word is the slot number and
      // its count is zero, so its length is 4.
      PutBe16(empty, static_cast<std::uint16_t>(slot));
    }
    // The record's own count decides the length; a record shorter than its
    // count says is refused rather than sent with bytes from beyond it.
    if (available < 4) {
      io_.set_error(kErrorInvalidArgument);
      Fail();
    }
    // A count of 2 gives 8 x 2 + 4 = 20 bytes, which is the 4-byte header plus two 8-byte entries.
    const std::uint32_t length = 8u * GetBe16(record + 2) + 4u;
    if (length > available) {
      LogMessage(1, "IOThread: concern area %u holds %zu bytes, its count needs %u", slot, available, length);
      io_.set_error(kErrorInvalidArgument);
      Fail();
    }
    Send(record, length, data_type::kScanTimeData, 0);
  }
}

void IoThreadRunner::Prepare() {
  // stage_ starts at 0 here. The continuous page-end path moves it to 3 before releasing a sheet,
  // and StartSheetInPlace moves it to 1 and then 2.
  stage_ = 0;
  const ScanParameter& p = job_.IOScanParameter;
  if (job_.ReadBlock == 0 || job_.FrontIOBuffer == nullptr) {
    // Without a read block no page could ever be read to its end.
    LogMessage(1, "IOThread: no read block or buffer for the job");
    io_.set_error(kErrorInvalidArgument);
    Fail();
  }
  // The background is scanned here, before the window, only on models with the early-feeder
  // capability. Other models read it near the end, so at most one of the two routines runs.
  if (config_.adf && Cap(kCapabilityEarlyFeederBackground) && p.byBackgroundLines != 0) {
    LogMessage(1, "IOThread: ScanBackground");
    ScanBackground(job_);
  }

  // The window is skipped only when the parameters match the last window byte for byte, the device
  // allows reuse, and the model does not need a window per sheet.
  const bool same_window = job_.LastWindowValid &&
                           std::memcmp(&job_.LastWindowParameter, &p, sizeof(ScanParameter)) == 0;
  if (!(same_window && Inquiry(50, 0x02) && !Cap(kCapabilityWindowPerSheet))) SendWindow();

  if (config_.adf && Inquiry(94, 0x04)) SendScanLengthTuning();
  if (config_.jpeg) ExchangeJpegTables();
  if (!Cap(kCapabilityNoCalibration) && !DoCalibration(io_, model_, job_, p)) Fail();
  if ((p.ScanMode == pw5150::kScanModeYcc || Cap(kCapabilityColorMatrix)) && !SendColorMatrix(io_, model_, job_)) Fail();

  // Gamma is resent unless it was already sent, has not changed, and the device allows reuse.
  // Because SendWindow clears GammaSent, a new window always brings new gamma.
  if (!(job_.GammaSent && !job_.GammaChanged && Inquiry(50, 0x04))) {
    LogMessage(1, "IOThread:Send Gamma");
    if (!SendSetupGammaTables(io_, model_, job_)) Fail();
    job_.GammaSent = true;
  }

  if (config_.adf && Inquiry(94, 0x02)) {
    const std::uint8_t zero = 0;
    Send(&zero, 1, data_type::kScanTimeFlag, job_.StripColor);
  }
  // The filter's first byte works as a switch and is not sent; only the remaining bytes go to the
  // device.
  if (job_.features.ConvolutionFilter[0] != 0) {
    Send(job_.features.ConvolutionFilter.data() + 1, kConvolutionFilterSize - 1, data_type::kScanTimeSettings, 0);
  }
  if (config_.adf && (p.ExtScanParam & pw5150::kExtUltrasonicAreas) != 0 && Inquiry(133, 0x04)) {
    SendConcernAreas();
  }
  if (config_.adf && !Cap(kCapabilityEarlyFeederBackground) && p.byBackgroundLines != 0) {
    LogMessage(1, "IOThread: ReadBackground");
    ReadBackground(job_);
  }
  if (config_.adf) {
    LogMessage(1, "IOThread: Counting Padding Values");
    CountPaddingValues(job_);
    // The padding values are exchanged only for the feeder duplex method, after they have been
    // counted.
    if (Inquiry(158, 0x01) && p.ScanMethod == pw5150::kScanMethodFeederDuplex) ExchangePaddingValues();
  }
  // A job without a background routine (flatbed, no background lines) must
  // still release a GetBackgroundRaster that waits for this stage.
  SignalBackgroundFinished();
}

}  // namespace pw::engine
