// IoThreadRunner: the I/O thread's runner — its construction from the job, the run with its failure packets, and the packet helpers.
#include <exception>

#include "background/background_raster.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "model/scanner.h"
#include "status/status_table.h"
#include "threads/io_thread_runner.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// Thrown by Fail: the stage that was running is in the runner.
struct StageFailure {};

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

// Initialisation follows the header's member order, which puts config_ before writer_; writer_
// relies on that. The writer gets the rear pipe only when config_.read_mode is kFrontAndRear, and
// nullptr otherwise. Its last argument is true only for a two-sided job whose sides are not
// paired. adf_status_ starts from the job's last ADF status.
IoThreadRunner::IoThreadRunner(IoObject& io, CScanner& model, ScanJobState& job,
                               std::atomic<std::uint64_t>& blocked_ns)
    : io_(io),
      model_(model),
      job_(job),
      config_(MakeIoThreadConfig(job.IOScanParameter, FlagsOf(job), model)),
      writer_(*job.pipes.front.io, config_.read_mode == ReadMode::kFrontAndRear ? job.pipes.rear.io : nullptr,
              blocked_ns, job.TwoSided && !job.PairedSides),
      adf_status_(job.LastADFStatus) {}

// Unwinds from whatever stage is running to Run's catch. stage_ keeps the value that stage set, so
// WriteFailurePackets can tell where the failure happened.
void IoThreadRunner::Fail() { throw StageFailure{}; }

// An index past the inquiry data gives false rather than reading beyond it: with 100 inquiry
// bytes, Inquiry(157, 0x08) is false.
bool IoThreadRunner::Inquiry(std::size_t byte, std::uint8_t mask) const {
  return byte < Engine().inquiry.size() && (Engine().inquiry[byte] & mask) != 0;
}

bool IoThreadRunner::Cap(std::uint32_t number) const { return model_.HasCapability(number); }

// Packets built here carry the current ADF status. Packets built by MakePacket directly, such as
// the failure page end, do not get it set here.
JobPacket IoThreadRunner::Packet(PacketType type) const {
  JobPacket packet = MakePacket(type);
  packet.bADFStatus = adf_status_;
  return packet;
}

// Moves the deferred message pair into this packet and clears it, so one message travels with
// exactly one packet.
void IoThreadRunner::TakePending(JobPacket& packet) {
  packet.dwMessageStatus = pending_.status;
  packet.dwMessageStatusLong = pending_.error;
  pending_ = {0, 0};
}

// The first error of a sheet wins: later failures keep the sheet failed but do not overwrite
// sheet_error_.
void IoThreadRunner::MarkSheetFailed(std::uint32_t error) {
  if (!sheet_failed_) sheet_error_ = error;
  sheet_failed_ = true;
}

// Prepare runs once, then SheetLoop runs until EndSheet ends the job. Both kinds of failure lead
// to the same failure packets.
void IoThreadRunner::Run() {
  try {
    Prepare();
    SheetLoop();
  } catch (const StageFailure&) {
    WriteFailurePackets();
  } catch (const std::exception& e) {
    // Nothing may leave the thread without the last packet: EndJob waits for it.
    LogMessage(1, "IOTHREAD: unexpected failure: %s", e.what());
    // Recording a transport error first makes WriteFailurePackets report it instead of
    // kErrorUnknownSense.
    io_.set_error(kErrorTransport);
    WriteFailurePackets();
  }
}

void IoThreadRunner::WriteFailurePackets() {
  // A zero device error means none was recorded, so kErrorUnknownSense is reported.
  const std::uint32_t error = io_.error() != 0 ? io_.error() : kErrorUnknownSense;
  LogMessage(1, "IOTHREAD: Get Exception stage %d", stage_);
  // A failure in preparation, at sheet start, while reading or at the end of a sheet releases the
  // unit with link 1 before the packets are written.
  if (stage_ >= 0 && stage_ <= 3) {
    LogMessage(1, "IOTHREAD: Get Exception stage Scanning Withdraw paper");
    io_.ReleaseUnit(1);
  }
  JobPacket image = Packet(PacketType::kImage);
  // A cancel seen on this sheet is reported as aborted rather than as the device error.
  if (cancel_mark_) {
    image.dwStatus = 159;
    image.dwStatusLong = kErrorAborted;
  } else {
    image.dwStatus = StatusForError(error);
    image.dwStatusLong = error;
  }
  writer_.Write(image, nullptr, nullptr);
  writer_.WritePageEnd(MakePacket(PacketType::kPageEnd));
  // The release-unit packet with bLast = 1 comes after the image status and the page end; it is
  // the job's final packet.
  JobPacket release = Packet(PacketType::kReleaseUnit);
  release.bLast = 1;
  writer_.Write(release, nullptr, nullptr);
  SignalBackgroundFinished();
}

}  // namespace pw::engine
