// StartJob: device, adjusted parameters, duplex layout, chains, memory budget, job buffer, pipes and threads.
#include <cinttypes>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "background/background_raster.h"
#include "calibration/calibration.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "imaging/chain/stage_list_log.h"
#include "job/job_budget.h"
#include "job/pipe_plan.h"
#include "job/scan_parameter_log.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/nvm_record_io.h"
#include "pipe/pipe.h"
#include "reader/reader.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "threads/scan_threads.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// Sixteen blocks of IOBlockSize each: an IOBlockSize of 65536 gives a buffer of 1048576 bytes.
constexpr std::uint32_t kJobBufferBlocks = 16;
// The pair PrepareDevice leaves when the feeder status shows no paper.
constexpr StatusPair kPairNoPaper{105, 2015};

// A step that failed with the pair it leaves.
struct StartFailure {
  StatusPair pair;
};

[[noreturn]] void FailWith(StatusPair pair) { throw StartFailure{pair}; }
// The transport's error number, its status from the status table.
[[noreturn]] void FailFromTransport(const IoObject& io) {
  // Status 0 marks a bare error number, which StartJob passes to SetErrorStatus; a transport with
  // no error of its own reports kPairJobStart's error.
  throw StartFailure{{0, io.error() != 0 ? io.error() : kPairJobStart.error}};
}


std::uint32_t LineBytes(const ScanParameter& p) {
  // The product is taken in 64 bits before the division: 24 bits x 5100 pixels / 8 gives 15300
  // bytes.
  return static_cast<std::uint32_t>(std::uint64_t{p.BitPerPixel} * p.PixelNum / 8);
}

void PrepareDevice(ScanJobState& job, IoObject& io, CScanner& model) {
  // Each flag is set as soon as its step succeeds, so that EndJob undoes only what was done; a
  // failed lock still leaves the prepared read to undo.
  io.PrepareReadImage();
  job.ReadImagePrepared = true;
  if (!io.IoLockStart()) FailFromTransport(io);
  job.JobHoldsLock = true;

  if (model.HasCapability(kCapabilityNvmCopy)) {
    pw5150::NVMData nvm{};
    if (!nvm::ReadNVMDataInternal(io, nvm)) FailFromTransport(io);
    model.SetNVMCopy(reinterpret_cast<const std::uint8_t*>(&nvm));
  }
  if (IsFeederMethod(job.APScanParameter.ScanMethod)) {
    // Bit 0 of the feeder status must be set; when it is clear, the job fails with kPairNoPaper.
    if (!io.MediaCheck(0, 1, &job.LastADFStatus)) FailFromTransport(io);
    if (!(job.LastADFStatus & 0x01)) FailWith(kPairNoPaper);
  }
  if (!CheckLampWarmUp(io)) {
    // A warm-up refusal with no transport error gets its own pair; otherwise the transport's error
    // is used.
    if (io.error() == 0) FailWith({164, 2009});
    FailFromTransport(io);
  }
}

void AdjustParameters(ScanJobState& job, CScanner& model) {
  // From here on, the flags and the layout are read from the adjusted IO record; only RearOnly and
  // APLineBytes look at the AP record.
  model.PrepareJob(job.APScanParameter);
  model.GetDeviceScanParameter(&job.IOScanParameter);
  LogScanParameter("IO", job.IOScanParameter);

  // Counters restart for each job; ReleasedPageCount is written under JobLock, as the header's
  // rules require.
  job.PageCount = 0;
  ClearStatusPairs();
  {
    std::lock_guard lock(job.JobLock);
    job.ReleasedPageCount = 0;
  }
  job.RearADFStatus = 0;
  const ScanParameter& io = job.IOScanParameter;
  job.ContinuousScan = (io.ExtScanParam & pw5150::kExtContinuousScan) != 0;
  job.ExtBit10 = (io.ExtScanParam & pw5150::kExtContinueOnMultifeed) != 0;
  job.ExtParam2Bit27 = (io.ExtScanParam2 & pw5150::kExt2ContinueOnSkew) != 0;
  job.UnknownLength = IsLengthUnknown(io);
  job.JpegMode = IsJpegMode(io.ScanMode);
  job.DeMuxOption = model.GetDeMuxOption();
  job.DuplexMultifeedPolicy = model.GetDuplexMultifeedPolicy();
}

void SetLayout(ScanJobState& job, CScanner& model) {
  const ScanParameter& io = job.IOScanParameter;
  const ScanParameter& ap = job.APScanParameter;
  job.DuplexFormat = 0;
  // Reset first, so a non-duplex method leaves both false.
  job.TwoSided = job.Interleaved = false;
  if (IsDuplexMethod(io.ScanMethod)) {
    job.DuplexFormat = model.GetDuplexFormat(io);
    if (job.JpegMode && job.ContinuousScan) FailWith(kPairParameter);
    switch (job.DuplexFormat) {
      case 0: job.TwoSided = true; break;
      case 1: job.TwoSided = job.Interleaved = true; break;
      // Format 2 forces DeMuxOption on and format 3 forces it off; formats 0 and 1 keep the
      // model's option.
      case 2: job.TwoSided = job.Interleaved = job.DeMuxOption = true; break;
      case 3:
        job.TwoSided = job.Interleaved = true;
        job.DeMuxOption = false;
        break;
      case 4:
      case 5:
        // Formats 4 and 5 scan as separate pages and refuse continuous scanning.
        if (job.ContinuousScan) FailWith(kPairParameter);
        break;
      default: break;  // formats this engine does not know scan as one side
    }
  }
  // Paired sides only for a duplex method that scans continuously or asks for
  // both sides in one transfer: the reader and EndPage treat every other
  // duplex job as separate front and rear pages.
  const bool both_at_once = job.ContinuousScan || (io.ExtScanParam & pw5150::kExtTransferBothSides);
  job.PairedSides =
      IsDuplexMethod(io.ScanMethod) && both_at_once && !model.HasCapability(kCapabilityNoPairedSides) ? 1 : 0;
  // The device scans feeder duplex while the application asked for the feeder's rear side; methods
  // 13 and 12 pair the same way.
  job.RearOnly = (io.ScanMethod == pw5150::kScanMethodFeederDuplex && ap.ScanMethod == pw5150::kScanMethodFeederRear) ||
                 (io.ScanMethod == 13 && ap.ScanMethod == 12);

  job.IOLineBytes = static_cast<int>(LineBytes(io));
  job.APLineBytes = static_cast<int>(LineBytes(ap));
  job.DeMuxBlock = 0;
  if (job.Interleaved) {
    // The model gives the block in lines or in bytes: 16 lines of 15300 bytes give 244800 bytes. A
    // result of zero or above 0x7FFFFFFF fails.
    bool in_lines = false;
    std::uint32_t block = 0;
    model.GetDeMuxBlock(&in_lines, &block);
    const std::uint64_t bytes = in_lines ? std::uint64_t{block} * LineBytes(io) : block;
    if (bytes == 0 || bytes > 0x7FFFFFFFu) FailWith(kPairParameter);
    job.DeMuxBlock = static_cast<std::uint32_t>(bytes);
  }
}

std::unique_ptr<ImageProcessChain> BuildChain(CScanner& model, std::uint32_t list, const char* log_format) {
  std::uint32_t count = 0;
  const ImageStage* stages = nullptr;
  // A missing or empty plan gives no chain without failing; a null FrontChain selects the pipe
  // cases without a front chain.
  if (!model.GetImagePlan(list, &count, &stages) || count == 0 || !stages) return nullptr;
  LogMessage(1, log_format, static_cast<int>(count));
  LogImageProcessList(1, count, stages);
  auto chain = std::make_unique<ImageProcessChain>();
  // A chain that cannot be built fails the job with the chain's own pair.
  if (!chain->Create(count, stages)) FailWith({chain->Status(), chain->Error()});
  return chain;
}

void BuildChains(ScanJobState& job, CScanner& model) {
  job.FrontChain = BuildChain(model, kFrontImagePlan, "Front Page Image Process Count = %i");
  // One-sided jobs never get a rear chain.
  if (job.TwoSided) job.RearChain = BuildChain(model, kRearImagePlan, "Rear Page Image Process Count = %i");
}

JobBudget SetBudget(ScanJobState& job, CScanner& model) {
  const ScanParameter& io = job.IOScanParameter;
  const ScanParameter& ap = job.APScanParameter;
  JobBudgetInput in;
  in.two_sided = job.TwoSided;
  in.interleaved = job.Interleaved;
  in.paired_sides = job.PairedSides;
  in.continuous = job.ContinuousScan;
  in.unknown_length = job.UnknownLength;
  in.jpeg_mode = job.JpegMode;
  in.batch_scan = ap.EnableBatchScan != 0;
  in.duplex_method = IsDuplexMethod(io.ScanMethod);
  in.whole_demux_reads = model.HasCapability(kCapabilityWholeDeMuxReads);
  in.duplex_format = static_cast<std::uint32_t>(job.DuplexFormat);
  in.io_scan_mode = io.ScanMode;
  in.io_line_bytes = LineBytes(io);
  in.ap_line_bytes = LineBytes(ap);
  in.io_line_count = LongLineNum(io);
  in.ap_line_count = LongLineNum(ap);
  in.io_yres = io.YRes;
  in.demux_block = job.DeMuxBlock;
  in.model_line_unit = model.GetLineAlignment();
  // A zero in byte 150 of the INQUIRY data is read as 1, so ComputeJobBudget never gets a zero
  // unit.
  in.alignment_unit = Engine().inquiry[150] != 0 ? Engine().inquiry[150] : 1;
  in.transfer_size = model.GetTransferSize();
  in.reference_page_count = job.BatchScanParameterCopy.dwReferencePageCount;
  in.maximum_cache_size = job.BatchScanParameterCopy.dwMaximumCacheSize;
  const JobBudget b = ComputeJobBudget(in);

  // Stored and logged before the validity test, so an invalid budget's figures still appear in the
  // log.
  job.PipeMemoryUsageDivider = static_cast<int>(b.memory_usage_divider);
  job.PipeDiskModeHardLimit = b.hard_limit;
  job.BatchScanPageRange = b.page_range;
  job.BatchScanCachePage = b.cache_page;
  job.BatchScanDisableThreshold = b.disable_threshold;
  LogMessage(1, " BatchScan - PipeMemoryUsageDivider = %d", job.PipeMemoryUsageDivider);
  LogMessage(1, " BatchScan - PipeDiskModeHardLimit = %" PRIu64, job.PipeDiskModeHardLimit);
  LogMessage(1, " BatchScan - BatchScanPageRange = %d ~ %d ", static_cast<int>(b.page_range),
             static_cast<int>(b.cache_page));
  LogMessage(1, " BatchScan - BatchScanDisableThreshold = %" PRIu64, job.BatchScanDisableThreshold);
  // A line of no bytes, or blocks the device cannot read, make no job.
  if (!b.valid) FailWith(kPairParameter);

  job.PageBytes = b.page_bytes;
  job.IOBlockSize = b.io_block_size;
  job.LineBlock = b.line_block;
  job.ReadBlock = b.read_block;
  return b;
}

void AllocateJobBuffer(ScanJobState& job) {
  // The size is computed in size_t, so sixteen large blocks do not overflow a 32-bit product.
  const std::size_t size = std::size_t{kJobBufferBlocks} * job.IOBlockSize;
  LogMessage(1, "Allocate buffer size=%zu", size);
  job.JobBuffer = AllocateZeroedBytes(size);
  job.FrontIOBuffer = job.JobBuffer.get();
  job.RearIOBuffer = job.FrontIOBuffer + std::size_t{4} * job.IOBlockSize;
  job.ImageBuffer = job.FrontIOBuffer + std::size_t{8} * job.IOBlockSize;
  LogMessage(1, "FrontIOBuffer=0x%" PRIxPTR " RearIOBuffer=0x%" PRIxPTR " ImageBuffer=0x%" PRIxPTR,
             reinterpret_cast<std::uintptr_t>(job.FrontIOBuffer), reinterpret_cast<std::uintptr_t>(job.RearIOBuffer),
             reinterpret_cast<std::uintptr_t>(job.ImageBuffer));
}

const char* PipeLogFormat(PipeRole role) {
  // Every PipeRole has a case; the two formats take the minimum and the maximum size.
  switch (role) {
    case PipeRole::kFrontIO: return "  Allocate Front IO pipe (size: %" PRId64 "-%" PRId64 ") ";
    case PipeRole::kRearIO: return "  Allocate Rear IO pipe (size: %" PRId64 "-%" PRId64 ") ";
    case PipeRole::kFrontDeDuplex: return "  Allocate Front DeDuplex output pipe (size: %" PRId64 "-%" PRId64 ") ";
    case PipeRole::kRearDeDuplex: return "  Allocate Rear DeDuplex output pipe (size: %" PRId64 "-%" PRId64 ") ";
    case PipeRole::kFrontRead: return "  Allocate Front Read pipe (size: %" PRId64 "-%" PRId64 ") ";
    case PipeRole::kRearRead: return "  Allocate Rear Read pipe (size: %" PRId64 "-%" PRId64 ") ";
  }
  return "";
}

void CreatePipes(ScanJobState& job, const JobBudget& b) {
  // Chain, two sides and paired sides give case 1 + 4 + 8 = 13.
  const int number = PipeCaseNumber(job.FrontChain != nullptr, job.Interleaved, job.TwoSided, job.PairedSides);
  const std::optional<PipePlan> plan = PlanPipes(number);
  // Interleaving or pairing without two sides: no pipes, so no threads either.
  if (!plan) FailWith(kPairParameter);

  const PipeMemoryBudget budget{job.PipeMemoryUsageDivider, static_cast<std::int64_t>(job.PipeDiskModeHardLimit)};
  std::array<std::unique_ptr<Pipe>, kPipeRoleCount> made;
  std::array<Pipe*, kPipeRoleCount> by_role{};
  const auto index = [](PipeRole r) { return static_cast<std::size_t>(r); };
  // Whatever is made is owned at once, so that a later failure leaves it to EndJob.
  std::size_t owned = 0;
  // IO pipes use the budget's minimum and maximum, other pipes its small and large sizes; only in
  // case 4 is the rear IO pipe fixed at the candidate size.
  for (std::size_t i = 0; i < plan->count; ++i) {
    const PipeRole role = plan->created[i];
    std::int64_t minimum = b.small_pipe;
    std::int64_t maximum = b.large_pipe;
    if (role == PipeRole::kFrontIO || role == PipeRole::kRearIO) {
      minimum = b.minimum;
      maximum = b.maximum;
      if (role == PipeRole::kRearIO && plan->rear_io_takes_candidate) minimum = maximum = b.candidate;
    }
    LogMessage(1, PipeLogFormat(role), minimum, maximum);
    auto pipe = std::make_unique<Pipe>(minimum, maximum, budget);
    by_role[index(role)] = pipe.get();
    // The slots fill in creation order; count never exceeds five, the number of slots.
    job.OwnedPipes[owned++] = std::move(pipe);
  }
  // OwnedPipes keeps the case's order: the order the pipes are freed in.
  std::array<std::unique_ptr<Pipe>, kOwnedPipeSlots> ordered;
  // Case 1 creates FrontIO and then FrontRead but owns FrontRead first, so slot 0 receives the
  // FrontRead pipe.
  for (std::size_t i = 0; i < plan->count; ++i) {
    Pipe* wanted = by_role[index(plan->owned[i])];
    for (std::unique_ptr<Pipe>& slot : job.OwnedPipes) {
      if (slot.get() == wanted) ordered[i] = std::move(slot);
    }
  }
  // Slots past count stay empty.
  job.OwnedPipes = std::move(ordered);

  // A role the case leaves unset wires a null pipe.
  const auto pipe_of = [&](const std::optional<PipeRole>& role) { return role ? by_role[index(*role)] : nullptr; };
  const PipeWiring& w = plan->wiring;
  job.pipes.front.io = by_role[index(PipeRole::kFrontIO)];
  // Null when the case creates no rear IO pipe.
  job.pipes.rear.io = by_role[index(PipeRole::kRearIO)];
  job.pipes.front.de_duplex = pipe_of(w.front_deduplex);
  job.pipes.rear.de_duplex = pipe_of(w.rear_deduplex);
  job.pipes.front.chain_in = pipe_of(w.front_chain_in);
  job.pipes.front.chain_out = pipe_of(w.front_chain_out);
  job.pipes.rear.chain_in = pipe_of(w.rear_chain_in);
  job.pipes.rear.chain_out = pipe_of(w.rear_chain_out);
  job.pipes.front.read = pipe_of(w.front_read);
  job.pipes.rear.read = pipe_of(w.rear_read);

  // The cache page limit applies only to the front IO pipe, and only when it is not zero.
  if (job.BatchScanParameterCopy.dwMaximumCachePage != 0)
    job.pipes.front.io->SetMaximumPageCount(job.BatchScanParameterCopy.dwMaximumCachePage);
}

void StartThreads(ScanJobState& job) {
  // The IO thread starts last, after the threads that read from the pipes it fills.
  if (job.FrontChain && !job.ChainThreadHandle.Start([&job] { ImageProcessThread(job); })) FailWith(kPairJobStart);
  // SetLayout sets Interleaved only for formats 1..3, so this range test repeats that condition.
  if (job.Interleaved && job.DuplexFormat >= 1 && job.DuplexFormat <= 3) {
    LogMessage(1, "Create DeMux thread");
    if (!job.DeMuxThreadHandle.Start([&job] { DeMuxThread(job); })) FailWith(kPairJobStart);
  }
  LogMessage(1, "Create IO thread");
  if (!job.IOThreadHandle.Start([&job] { IOThread(job); })) FailWith(kPairJobStart);
}

void BuildJob(ScanJobState& job) {
  IoObject* io = CurrentTransport();
  CScanner* model = CurrentModel();
  if (!io || !model) FailWith(kPairNotConnected);
  // A record the check refused never reaches the device.
  if (!CheckScanParameter(job.APScanParameter)) FailWith(kPairParameter);

  PrepareDevice(job, *io, *model);
  AdjustParameters(job, *model);
  SetLayout(job, *model);
  BuildChains(job, *model);
  const JobBudget budget = SetBudget(job, *model);
  AllocateJobBuffer(job);
  // Tested only after the job buffer is allocated; it becomes the same allocation-failure status
  // as a real bad_alloc.
  if (budget.page_too_large) throw std::bad_alloc();
  CreatePipes(job, budget);

  if (job.ContinuousScan) {
    LogMessage(1, "Continuous scan reset variables");
    // A continuous scan resets the reader onto the new read pipes and clears any earlier cancel.
    ResetReaderForContinuousScan(job, job.pipes.front.read, job.pipes.rear.read, job.LastADFStatus);
    SetCancelRequested(false);
  }
  LogMessage(1, "Reset background event");
  ClearBackgroundFlags();
  StartThreads(job);
}

void RecordAllocationFailure(const char* text) {
  LogMessage(1, "memory allocation failed : %s", text);
  // Only a message that begins with DISK_FULL maps to the pipe-failure pair.
  if (std::string_view(text).starts_with("DISK_FULL")) {
    LogMessage(1, "Maybe Disk full for allocation");
    SetStatusPair(kPairPipeFailed);
  } else {
    SetStatusPair(kPairAllocationFailed);
  }
}

}  // namespace

int StartJob() {
  LogMessage(1, "=>StartJob()");
  ScanJobState& job = Job();
  // A job that is already running returns 1 without being rebuilt.
  if (job.ThreadScanning) {
    LogMessage(1, "<=StartJob() ret=%d", 1);
    return 1;
  }
  int result = 0;
  try {
    BuildJob(job);
    job.ThreadScanning = true;
    // Both flags become true together; from here on the parameter exports only compare and warn.
    job.APJobWorking = job.ThreadScanning;
    result = 1;
  } catch (const StartFailure& failure) {
    LogMessage(1, "Get error code=%d", static_cast<int>(failure.pair.error));
    // Status 0 passes only the error number; otherwise the whole pair is set.
    if (failure.pair.status == 0) SetErrorStatus(failure.pair.error);
    else SetStatusPair(failure.pair);
  } catch (const PipeAllocationError& e) {
    RecordAllocationFailure(e.what());
  } catch (const std::bad_alloc&) {
    RecordAllocationFailure("bad allocation");
  }
  // On any failure, both flags are cleared; what was built stays in the job for EndJob.
  if (!result) job.ThreadScanning = job.APJobWorking = false;
  LogMessage(1, "<=StartJob() ret=%d", result);
  return result;
}

}  // namespace pw::engine
