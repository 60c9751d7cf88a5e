// ScanJobState: the one engine-wide record of the scan job, shared by the job exports, the job start, the scan threads and the reader.
//
// Who writes what:
// - the parameter exports and StartJob write the parameters, the layout and the
//   buffers before any thread starts; the threads only read them afterwards;
// - CancelRequested and ReleasedPageCount are written under JobLock;
// - the page, forwarding and reader state is the caller's thread's alone;
// - image data and packets pass between threads only through the pipes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/zeroed_bytes.h"
#include "imaging/chain/image_process_chain.h"
#include "job/feature_state.h"
#include "job/reader_state.h"
#include "model/scan_parameter.h"
#include "pipe/pipe.h"
#include "transport/os_wrappers.h"

namespace pw::engine {

inline constexpr std::size_t kOwnedPipeSlots = 5;
inline constexpr std::size_t kTunePortions = 4;

struct ScanJobState {
  // ---- Parameters (scan job control) ----
  ScanParameter APScanParameter{};   // as the application gave it
  ScanParameter IOScanParameter{};   // as the scanner model adjusted it for the device
  BatchScanParameter BatchScanParameterCopy{};

  int APJobWorking = 0;      // a job is open for the application
  int ThreadScanning = 0;    // the I/O thread runs the job
  int PageCount = 0;         // pages started in this job

  std::mutex JobLock;              // guards the two fields below and the page snapshot
  std::uint8_t CancelRequested = 0;
  int ReleasedPageCount = 0;

  // Page and forwarding state of EndPage (the status pairs live in frame/status_pair.h).
  int PageWarning = 0;
  int RearPagePending = 0;
  std::uint8_t LastADFStatus = 0;
  std::uint8_t RearADFStatus = 0;
  int ForwardPending = 0;
  int ForwardAsMessage = 0;
  std::uint32_t ForwardStatus = 0;
  std::uint32_t ForwardError = 0;

  // Flags of the adjusted record.
  int ContinuousScan = 0;
  int ExtBit10 = 0;
  int ExtParam2Bit27 = 0;
  int UnknownLength = 0;
  int JpegMode = 0;

  // Duplex layout, set by StartJob.
  int TwoSided = 0;
  int Interleaved = 0;
  int PairedSides = 0;
  int RearOnly = 0;
  int DuplexFormat = 0;
  int DeMuxOption = 0;
  // The model's duplex multifeed policy, taken at job start for EndPage.
  std::uint32_t DuplexMultifeedPolicy = 0;

  int IOLineBytes = 0;   // BitPerPixel x PixelNum / 8 of IOScanParameter
  int APLineBytes = 0;   // the same of APScanParameter

  // Gamma tables 0..7 live in EngineState::gamma_tables.
  int GammaChanged = 1;
  std::uint8_t GammaSent = 0;
  ScanParameter LastWindowParameter{};
  std::uint8_t LastWindowValid = 0;
  // The skew angles live in tags::KeptSkewQueue().

  std::uint16_t StripColor = 0;
  std::array<std::uint16_t, kTunePortions> TuneLines{};
  std::array<std::uint16_t, kTunePortions> TuneDirections{};

  FeatureState features;

  // ---- Built by StartJob, undone by EndJob ----
  int PipeMemoryUsageDivider = 2;
  std::uint64_t PipeDiskModeHardLimit = 0x8000000;
  std::uint32_t BatchScanCachePage = 4;
  std::uint32_t BatchScanPageRange = 2;
  std::uint64_t BatchScanDisableThreshold = 0;
  std::uint64_t PageBytes = 0;
  std::uint32_t IOBlockSize = 0;
  std::uint32_t LineBlock = 0;
  std::uint32_t ReadBlock = 0;
  std::uint32_t DeMuxBlock = 0;

  // 16 x IOBlockSize: FrontIOBuffer at 0, RearIOBuffer 4 blocks in, ImageBuffer 8 blocks in.
  ZeroedBytes JobBuffer;
  std::uint8_t* FrontIOBuffer = nullptr;
  std::uint8_t* RearIOBuffer = nullptr;
  std::uint8_t* ImageBuffer = nullptr;

  std::unique_ptr<ImageProcessChain> FrontChain;
  std::unique_ptr<ImageProcessChain> RearChain;

  // The wiring; the pipes themselves are owned by OwnedPipes.
  Pipe* FrontIOPipe = nullptr;
  Pipe* RearIOPipe = nullptr;
  Pipe* FrontDeDuplexPipe = nullptr;
  Pipe* RearDeDuplexPipe = nullptr;
  Pipe* FrontChainInPipe = nullptr;
  Pipe* RearChainInPipe = nullptr;
  Pipe* FrontChainOutPipe = nullptr;
  Pipe* RearChainOutPipe = nullptr;
  Pipe* FrontReadPipe = nullptr;
  Pipe* RearReadPipe = nullptr;
  std::array<std::unique_ptr<Pipe>, kOwnedPipeSlots> OwnedPipes;

  // StartJob marked the image read (PrepareReadImage) and took the device
  // access lock for the whole job; EndJob undoes what was done.
  bool ReadImagePrepared = false;
  bool JobHoldsLock = false;

  os::ThreadHandle IOThreadHandle;
  os::ThreadHandle DeMuxThreadHandle;
  os::ThreadHandle ChainThreadHandle;

  // ---- The read side ----
  ReaderState reader;
};

// The process's one job.
ScanJobState& Job();

// CancelRequested as read and written under JobLock.
bool IsCancelRequested();
void SetCancelRequested(bool requested);

// InitializeDriver: forget the job's parameters, counters and page state (no job may be open).
void ResetScanJobState();

}  // namespace pw::engine
