// The I/O thread's frame and sheet loop: set-up per sheet, RESERVE UNIT and SCAN, the carried bytes of the last page.
#include <cinttypes>

#include "background/background_raster.h"
#include "calibration/calibration.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "model/scanner.h"
#include "status/status_table.h"
#include "threads/io_thread_body.h"
#include "threads/io_thread_runner.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// Thrown by Fail: the stage that was running is in the runner.
struct StageFailure {};

constexpr std::uint64_t kJpegReadAll = 1234567;  // a JPEG page is read until the device ends it

IoJobFlags FlagsOf(const ScanJobState& job) {
  IoJobFlags flags;
  flags.duplex_format = job.DuplexFormat;
  flags.carry_over = job.DeMuxOption;
  flags.continuous = job.ContinuousScan;
  flags.continue_on_multifeed = job.ExtBit10;
  flags.continue_on_skew = job.ExtParam2Bit27;
  flags.unknown_length = job.UnknownLength;
  flags.jpeg = job.JpegMode;
  return flags;
}

}  // namespace

void RunIoThreadBody(ScanJobState& job, IoObject& io, CScanner& model, std::atomic<std::uint64_t>& blocked_ns) {
  if (job.pipes.front.io == nullptr) {
    // Job start wires the pipe before it starts this thread.
    LogMessage(1, "IOTHREAD: no pipe to run the job on");
    return;
  }
  IoThreadRunner(io, model, job, blocked_ns).Run();
}

void EndIoThreadWithoutScanner(ScanJobState& job) {
  if (job.pipes.front.io == nullptr) return;
  JobPacket image = MakePacket(PacketType::kImage);
  image.dwStatus = kPairNoScanner.status;
  image.dwStatusLong = kPairNoScanner.error;
  JobPacket release = MakePacket(PacketType::kReleaseUnit);
  release.bLast = 1;
  std::atomic<std::uint64_t> unused{0};
  IoPacketWriter writer(*job.pipes.front.io, nullptr, unused);
  writer.Write(image, nullptr, nullptr);
  writer.WritePageEnd(MakePacket(PacketType::kPageEnd));
  writer.Write(release, nullptr, nullptr);
}

IoThreadRunner::IoThreadRunner(IoObject& io, CScanner& model, ScanJobState& job,
                               std::atomic<std::uint64_t>& blocked_ns)
    : io_(io),
      model_(model),
      job_(job),
      config_(MakeIoThreadConfig(job.IOScanParameter, FlagsOf(job), model)),
      writer_(*job.pipes.front.io, config_.read_mode == ReadMode::kFrontAndRear ? job.pipes.rear.io : nullptr,
              blocked_ns, job.TwoSided && !job.PairedSides),
      adf_status_(job.LastADFStatus) {}

void IoThreadRunner::Fail() { throw StageFailure{}; }

bool IoThreadRunner::Inquiry(std::size_t byte, std::uint8_t mask) const {
  return byte < Engine().inquiry.size() && (Engine().inquiry[byte] & mask) != 0;
}

bool IoThreadRunner::Cap(std::uint32_t number) const { return model_.HasCapability(number); }

JobPacket IoThreadRunner::Packet(PacketType type) const {
  JobPacket packet = MakePacket(type);
  packet.bADFStatus = adf_status_;
  return packet;
}

void IoThreadRunner::TakePending(JobPacket& packet) {
  packet.dwMessageStatus = pending_.status;
  packet.dwMessageStatusLong = pending_.error;
  pending_ = {0, 0};
}

void IoThreadRunner::MarkSheetFailed(std::uint32_t error) {
  if (!sheet_failed_) sheet_error_ = error;
  sheet_failed_ = true;
}

void IoThreadRunner::Run() {
  try {
    Prepare();
    SheetLoop();
  } catch (const StageFailure&) {
    WriteFailurePackets();
  } catch (const std::exception& e) {
    // Nothing may leave the thread without the last packet: EndJob waits for it.
    LogMessage(1, "IOTHREAD: unexpected failure: %s", e.what());
    io_.set_error(kErrorTransport);
    WriteFailurePackets();
  }
}

void IoThreadRunner::WriteFailurePackets() {
  const std::uint32_t error = io_.error() != 0 ? io_.error() : kErrorUnknownSense;
  LogMessage(1, "IOTHREAD: Get Exception stage %d", stage_);
  if (stage_ >= 0 && stage_ <= 3) {
    LogMessage(1, "IOTHREAD: Get Exception stage Scanning Withdraw paper");
    io_.ReleaseUnit(1);
  }
  JobPacket image = Packet(PacketType::kImage);
  if (cancel_mark_) {
    image.dwStatus = 159;
    image.dwStatusLong = kErrorAborted;
  } else {
    image.dwStatus = StatusForError(error);
    image.dwStatusLong = error;
  }
  writer_.Write(image, nullptr, nullptr);
  writer_.WritePageEnd(MakePacket(PacketType::kPageEnd));
  JobPacket release = Packet(PacketType::kReleaseUnit);
  release.bLast = 1;
  writer_.Write(release, nullptr, nullptr);
  SignalBackgroundFinished();
}

void IoThreadRunner::ResetSheetFlags() {
  sheet_failed_ = false;
  sheet_error_ = 0;
  multifeed_flag_ = false;
  skew_flag_ = false;
  cancel_mark_ = false;
  io_error_cancel_ = false;
  page_end_mark_ = false;
}

void IoThreadRunner::RepeatSheetSetUp() {
  const ScanParameter& p = job_.IOScanParameter;
  if (Cap(16) && Cap(11) && sheet_ > 1 && !Cap(43) && !DoCalibration(io_, model_, p)) Fail();
  if (Cap(16) && (p.ScanMode == pw5150::kScanModeYcc || Cap(17)) && !SendColorMatrix(io_, model_)) Fail();
}

void IoThreadRunner::ReserveAndScan() {
  LogMessage(1, "IOThread: Reserve Unit");
  if (!io_.ReserveUnit()) Fail();
  LogMessage(1, "IOThread: Start Scan");
  const bool batch_flag = Cap(25) && (job_.IOScanParameter.EnableBatchScan == 0 || config_.sheet_cap != 0);
  if (!io_.Scan(model_.GetScanStartFlag(), batch_flag || config_.preview)) Fail();
}

std::uint64_t IoThreadRunner::BytesToRead(bool second_pass) const {
  if (config_.jpeg) return kJpegReadAll;
  if (second_pass) return first_pass_bytes_;
  return job_.PageBytes * (config_.double_length ? 2 : 1);
}

void IoThreadRunner::WriteCarry() {
  remaining_ -= std::min<std::uint64_t>(remaining_, carry_size_);
  LogMessage(1, "IOThread: R2 EOP Mark=> put last result in first block , from shift %d size %d",
             static_cast<int>(shift_), static_cast<int>(carry_size_));
  LogMessage(1, "IOThread: Remain %" PRId64 " bytes", static_cast<std::int64_t>(remaining_));
  WriteImage(shift_, carry_size_, carry_size_, false);
  page_bytes_ += carry_size_;
  shift_ = 0;
  carry_size_ = 0;
}

void IoThreadRunner::SheetLoop() {
  for (;;) {
    stage_ = 1;
    ++sheet_;
    ResetSheetFlags();
    writer_.StartRawDumps(sheet_);
    LogMessage(1, "IOThread: Wait Pipe");
    writer_.WaitWhileHighUsage();
    const bool second_pass = config_.two_passes && sheet_ % 2 == 0;
    if (!second_pass) {
      if (Cap(16) && sheet_ > 1) SendWindow();
      RepeatSheetSetUp();
      ReserveAndScan();
    }
    stage_ = 2;
    remaining_ = BytesToRead(second_pass);
    page_bytes_ = 0;
    if (config_.carry_over && carry_size_ != 0) {
      WriteCarry();
    } else {
      shift_ = 0;
      carry_size_ = 0;
    }
    ReadPage();
    if (config_.two_passes && !second_pass) first_pass_bytes_ = page_bytes_;
    if (EndSheet(second_pass)) return;
  }
}

}  // namespace pw::engine
