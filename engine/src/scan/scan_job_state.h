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

#include "host/zeroed_bytes.h"
#include "imaging/chain/image_process_chain.h"
#include "model/scan_parameter.h"
#include "pipe/pipe.h"
#include "scan/feature_state.h"
#include "scan/reader_state.h"
#include "transport/os_wrappers.h"

namespace pw::engine {

inline constexpr std::size_t kOwnedPipeSlots = 5;
inline constexpr std::size_t kTunePortions = 4;

// The pipes of one side, in the order an image block passes them. One pipe may
// serve two places (with no demultiplexer the I/O pipe is the chain's input);
// a place the job does not use is null.
struct SidePipes {
  Pipe* io = nullptr;         // written by the I/O thread
  Pipe* de_duplex = nullptr;  // written by the demultiplexer
  Pipe* chain_in = nullptr;   // read by the image-process chain
  Pipe* chain_out = nullptr;  // written by the image-process chain
  Pipe* read = nullptr;       // read by the reader
};

struct JobPipes {
  SidePipes front;
  SidePipes rear;
};

struct ScanJobState {
  // ---- Parameters (scan job control) ----
  ScanParameter APScanParameter{};   // as the application gave it
  ScanParameter IOScanParameter{};   // as the scanner model adjusted it for the device
  BatchScanParameter BatchScanParameterCopy{};

  bool APJobWorking = false;      // a job is open for the application
  bool ThreadScanning = false;    // the I/O thread runs the job
  int PageCount = 0;         // pages started in this job

  std::mutex JobLock;              // guards the two fields below and the page snapshot
  bool CancelRequested = false;
  int ReleasedPageCount = 0;

  // Page and forwarding state of EndPage (the status pairs live in status/status_pair.h).
  bool PageWarning = false;
  bool RearPagePending = false;
  std::uint8_t LastADFStatus = 0;
  std::uint8_t RearADFStatus = 0;
  bool ForwardPending = false;
  bool ForwardAsMessage = false;
  std::uint32_t ForwardStatus = 0;
  std::uint32_t ForwardError = 0;

  // Flags of the adjusted record.
  bool ContinuousScan = false;
  bool ExtBit10 = false;
  bool ExtParam2Bit27 = false;
  bool UnknownLength = false;
  bool JpegMode = false;

  // Duplex layout, set by StartJob.
  bool TwoSided = false;
  bool Interleaved = false;
  bool PairedSides = false;
  bool RearOnly = false;
  int DuplexFormat = 0;
  bool DeMuxOption = false;
  // The model's duplex multifeed policy, taken at job start for EndPage.
  std::uint32_t DuplexMultifeedPolicy = 0;

  int IOLineBytes = 0;   // BitPerPixel x PixelNum / 8 of IOScanParameter
  int APLineBytes = 0;   // the same of APScanParameter

  // Gamma tables 0..7 live in EngineState::gamma_tables.
  bool GammaChanged = true;
  bool GammaSent = false;
  ScanParameter LastWindowParameter{};
  bool LastWindowValid = false;
  // The skew angles live in tagged_data::KeptSkewQueue().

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
  JobPipes pipes;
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
