// A duplex batch through the engine's scan exports: every sheet in the feeder, front then rear, page by page.
#include "scan_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace pw::scan {

namespace {

// Scan modes 7 to 11 carry JPEG pages.
bool IsJpegMode(std::uint8_t mode) { return mode >= 7 && mode <= 11; }

// Bytes asked of the engine per read: large enough that a call costs little
// beside the copy, small enough that progress is seen often.
constexpr std::uint32_t kReadChunk = 2u << 20;
// Where a read lands once the page has filled its window: only a page end may
// come then.
constexpr std::uint32_t kOverrunChunk = 64u << 10;
constexpr std::uint8_t kPaperPresent = 0x01;
// A lamp warms up within seconds; these bounds only end a wait on a lamp that never does.
constexpr std::uint32_t kWarmUpAttempts = 3;
constexpr std::uint32_t kWarmUpPolls = 600;
constexpr std::chrono::milliseconds kWarmUpPollInterval{100};

using Failure = StepFailure;

std::string PageName(std::uint32_t sheet, PageSide side) {
  return "sheet " + std::to_string(sheet) + " (" + SideName(side) + ")";
}

Failure EngineFailure(const EngineExports& engine, const std::string& what) {
  const EngineStatus status = ReadEngineStatus(engine);
  return Failure{what + ": " + DescribeStatus(status), status};
}

std::optional<StepFailure> WaitForLamp(const EngineExports& engine, const ReadProgress& progress) {
  for (std::uint32_t poll = 0; poll < kWarmUpPolls; ++poll) {
    std::int32_t code = pw5150::kCodeStillWarmingUp;
    engine.GetLastStatusCode(0, &code);
    if (code == 0) return std::nullopt;
    if (code != pw5150::kCodeStillWarmingUp) {
      const EngineStatus status = ReadEngineStatus(engine);
      return StepFailure{"the lamp does not warm up: " + DescribeStatus(status), status};
    }
    if (progress) progress(0);
    std::this_thread::sleep_for(kWarmUpPollInterval);
  }
  return StepFailure{"the lamp is still not warm after " +
                         std::to_string(kWarmUpPolls * kWarmUpPollInterval.count() / 1000) + " seconds",
                     ReadEngineStatus(engine)};
}

// Ends the job on every way out of the batch, as a caller must after StartScanJob.
class JobGuard {
 public:
  explicit JobGuard(const EngineExports& engine) : engine_(engine) {}
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;
  ~JobGuard() {
    if (open_) engine_.EndScanJob();
  }
  bool End() {
    open_ = false;
    return engine_.EndScanJob() != 0;
  }

 private:
  const EngineExports& engine_;
  bool open_ = true;
};

class BatchRun {
 public:
  BatchRun(const EngineExports& engine, const ScanSettings& settings, StripSink& sink, const ReadProgress& progress)
      : engine_(engine), parameter_(MakeScanParameter(settings)), geometry_(GeometryOf(parameter_)), sink_(sink),
        progress_(progress), source_(settings.source) {}

  BatchResult Run() {
    BatchResult result;
    std::optional<Failure> failure = Sheets(result);
    if (failure) {
      result.status = failure->status;
      if (MayMeanDisconnected(failure->status)) {
        result.disconnected = failure->text;
        const std::string engine_words = DescribeStatus(failure->status);
        if (const std::size_t at = result.disconnected.rfind(engine_words); at != std::string::npos) {
          result.disconnected.replace(at, engine_words.size(), DescribeDisconnect(failure->status));
        }
      }
      result.failure = std::move(failure->text);
    }
    result.ok = !failure.has_value();
    result.notices = std::move(notices_);
    result.notice_statuses = std::move(notice_statuses_);
    return result;
  }

 private:
  std::optional<Failure> Sheets(BatchResult& result) {
    if (engine_.StartScanJob() == 0) return EngineFailure(engine_, "StartScanJob failed");
    JobGuard job(engine_);
    if (source_ == ScanSource::Flatbed) {
      // The glass holds one page: no feeder to ask, one side.
      if (std::optional<Failure> failure = SetScanParameterWhenWarm(engine_, parameter_, progress_)) return failure;
      if (std::optional<Failure> failure = Page(1, PageSide::Front)) return failure;
      ++result.pages;
      if (!job.End()) return EngineFailure(engine_, "EndScanJob failed");
      return std::nullopt;
    }
    const bool duplex = source_ == ScanSource::FeederDuplex;
    for (std::uint32_t sheet = 1;; ++sheet) {
      std::uint8_t adf = 0;
      if (engine_.GetADFStatus(&adf) == 0) return EngineFailure(engine_, "cannot read the feeder's status");
      if ((adf & kPaperPresent) == 0) {
        if (sheet > 1) break;
        result.feeder_empty = true;
        return Failure{"the feeder is empty: load paper and scan again", ReadEngineStatus(engine_)};
      }
      // Repeated for every sheet as callers do; within the job the engine only compares.
      if (std::optional<Failure> failure = SetScanParameterWhenWarm(engine_, parameter_, progress_)) return failure;
      for (const PageSide side : {PageSide::Front, PageSide::Rear}) {
        if (side == PageSide::Rear && !duplex) break;
        std::optional<Failure> page_failure = Page(sheet, side);
        if (page_failure) return page_failure;
        ++result.pages;
      }
    }
    if (!job.End()) return EngineFailure(engine_, "EndScanJob failed");
    return std::nullopt;
  }

  std::optional<Failure> Page(std::uint32_t sheet, PageSide side) {
    const std::string name = PageName(sheet, side);
    if (engine_.StartScan() == 0) return EngineFailure(engine_, name + ": the scan does not start");
    PageStart start;
    start.sheet = sheet;
    start.side = side;
    start.width = geometry_.pixels;
    start.bytes_per_pixel = geometry_.bytes_per_pixel;
    start.x_dpi = parameter_.XRes;
    start.y_dpi = parameter_.YRes;
    start.jpeg = IsJpegMode(parameter_.ScanMode);
    start.jpeg_lines = geometry_.lines;
    if (std::string refused = sink_.Begin(start); !refused.empty()) {
      sink_.Abandon();
      return Failure{std::move(refused), {}};
    }
    std::optional<EngineStatus> message;
    std::optional<Failure> failure = Read(name, message);
    if (!failure && engine_.StopScan() == 0) {
      // A page that carried a message ends with StopScan answering 0 for it.
      const EngineStatus status = ReadEngineStatus(engine_);
      if (!message || message->error != status.error) {
        failure = Failure{name + ": the page does not end cleanly: " + DescribeStatus(status), status};
      }
    }
    if (!failure) {
      if (std::string refused = sink_.End(); !refused.empty()) failure = Failure{std::move(refused), {}};
    }
    if (failure) sink_.Abandon();
    return failure;
  }

  // ReadScanEx2 until the page-end bit, each read's bytes handed on as they come.
  std::optional<Failure> Read(const std::string& name, std::optional<EngineStatus>& message) {
    const std::uint64_t capacity = geometry_.PageBytes();
    const std::uint64_t line_bytes = geometry_.LineBytes();
    if (capacity == 0) return Failure{"the scan settings give an empty page", {}};
    if (chunk_.empty()) chunk_.resize(kReadChunk);
    std::uint64_t delivered = 0;
    std::optional<EngineStatus> pending;  // a read answered 0 after delivering bytes
    for (;;) {
      // Once the page has filled its window, only a page end may come.
      const bool past_window = delivered == capacity;
      const auto size = static_cast<std::uint32_t>(
          past_window ? kOverrunChunk : std::min<std::uint64_t>(kReadChunk, capacity - delivered));
      pw5150::IOStatus2 io;
      std::memset(&io, 0, sizeof io);
      io.dwSize = pw5150::kIOStatus2Size;
      io.dwFlags = pw5150::kReadEffectiveFields;
      io.pBuffer = chunk_.data();
      io.dwBufferSize = size;
      const bool ok = engine_.ReadScanEx2(&io) != 0;

      const std::uint8_t bits = io.bStatus[0];
      const std::uint64_t effective = io.dwEffectiveSize;
      if (effective > size || io.dwEffectiveOffset > size - effective) {
        return Failure{name + ": the engine reports page bytes outside the buffer it was given", {}};
      }
      if (effective > 0) {
        if (past_window) return Failure{name + ": the page runs past the end of the scan window", {}};
        if (std::string refused = sink_.Add(chunk_.data() + io.dwEffectiveOffset, effective); !refused.empty()) {
          return Failure{std::move(refused), {}};
        }
        delivered += effective;
        if (progress_) progress_(delivered);
      }
      const bool moved = effective > 0 || bits != 0;
      if (!ok) {
        const EngineStatus status = ReadEngineStatus(engine_);
        // A failure gives nothing more; a message comes with the bytes before it
        // and lets the next read go on, so the next read tells the two apart.
        if (!moved) return Failure{name + ": " + DescribeStatus(status), status};
        if (pending) Notice(name, *pending, message);
        pending = status;
      } else {
        if (!moved) return Failure{name + ": the scanner delivered no image", ReadEngineStatus(engine_)};
        if (pending) Notice(name, *pending, message);
        pending.reset();
      }
      if ((bits & pw5150::kPageEnded) != 0) {
        if (pending) Notice(name, *pending, message);
        break;
      }
    }
    const bool empty = IsJpegMode(parameter_.ScanMode) ? delivered == 0 : delivered / line_bytes == 0;
    if (empty) return Failure{name + ": the scanner delivered an empty page", ReadEngineStatus(engine_)};
    return std::nullopt;
  }

  void Notice(const std::string& name, const EngineStatus& status, std::optional<EngineStatus>& message) {
    message = status;
    notices_.push_back(name + ": " + DescribeStatus(status));
    notice_statuses_.push_back(status);
  }

  const EngineExports& engine_;
  pw5150::ScanParameter parameter_;
  const PageGeometry geometry_;
  StripSink& sink_;
  const ReadProgress& progress_;
  std::vector<std::uint8_t> chunk_;  // one read's bytes, reused for every read of the batch
  const ScanSource source_;
  std::vector<std::string> notices_;
  std::vector<EngineStatus> notice_statuses_;
};

}  // namespace

// The engine refuses the parameters while the lamp warms up (after switching
// it on); GetLastStatusCode is what moves the warm-up on, so it is polled
// until the lamp is ready and the parameters are given again.
std::optional<StepFailure> SetScanParameterWhenWarm(const EngineExports& engine, const pw5150::ScanParameter& parameter,
                                                    const ReadProgress& progress) {
  for (std::uint32_t attempt = 0;; ++attempt) {
    if (engine.SetScanParameter(&parameter) != 0) return std::nullopt;
    const EngineStatus status = ReadEngineStatus(engine);
    if (status.error != pw5150::kErrorWarmingUp || attempt == kWarmUpAttempts) {
      return StepFailure{"the scanner refuses the scan settings: " + DescribeStatus(status), status};
    }
    if (std::optional<StepFailure> failure = WaitForLamp(engine, progress)) return failure;
  }
}

BatchResult ScanBatch(const EngineExports& engine, const ScanSettings& settings, StripSink& sink,
                      const ReadProgress& progress) {
  return BatchRun(engine, settings, sink, progress).Run();
}

BatchResult ScanBatch(const EngineExports& engine, const ScanSettings& settings, const PageSink& sink,
                      const ReadProgress& progress) {
  WholePages pages(sink);
  return BatchRun(engine, settings, pages, progress).Run();
}

}  // namespace pw::scan
