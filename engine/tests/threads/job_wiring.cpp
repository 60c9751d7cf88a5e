// Fills the scan job's fields the way job start would, for the thread tests.
#include "job_wiring.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "model/scan_parameter.h"
#include "pipe/pipe.h"

namespace pw::engine::testing {

ScanParameter GrayParameter(std::uint8_t method, std::uint16_t pixels, std::uint32_t lines) {
  ScanParameter p;
  // Every field that the code below does not set stays zero.
  std::memset(&p, 0, sizeof p);
  // Width and Length are in 1/300 inch at 100 dpi: 848 pixels by 100 lines gives 2544 by 300.
  p.Width = static_cast<std::uint16_t>(pixels * 3);
  p.Length = static_cast<std::uint16_t>(lines * 3);
  p.PixelNum = pixels;
  // The line count is split into 16-bit halves: 70000 lines give LineNum 4464 and HiWordLineNum 1.
  p.LineNum = static_cast<std::uint16_t>(lines & 0xFFFF);
  p.HiWordLineNum = static_cast<std::uint16_t>(lines >> 16);
  p.ScanMode = 2;
  p.BitPerPixel = 8;
  p.ScanMethod = method;
  p.Highlight = 255;
  p.RExposure = p.GExposure = p.BExposure = 100;
  p.RGain = p.GGain = p.BGain = 100;
  p.XRes = p.YRes = 100;
  p.EnableBatchScan = 1;
  return p;
}

// Takes the first empty slot of OwnedPipes, so the job owns the pipe and field only points at it;
// when every slot is taken, it throws.
Pipe& AddPipe(Pipe*& field) {
  ScanJobState& job = Job();
  for (std::unique_ptr<Pipe>& slot : job.OwnedPipes) {
    if (slot) continue;
    slot = std::make_unique<Pipe>(kTestPipeMinimum, kTestPipeMaximum, PipeMemoryBudget{2, kTestPipeMaximum * 4});
    field = slot.get();
    return *slot;
  }
  throw std::logic_error("every pipe slot of the job is taken");
}

void ResetJobWiring() {
  ScanJobState& job = Job();
  job.pipes = {};
  for (std::unique_ptr<Pipe>& slot : job.OwnedPipes) slot.reset();
  job.FrontChain.reset();
  job.RearChain.reset();
}

void WireIoJob(const JobLayout& layout) {
  ResetJobWiring();
  ScanJobState& job = Job();
  const ScanParameter& p = layout.parameter;
  job.APScanParameter = p;
  job.IOScanParameter = p;
  job.ContinuousScan = (p.ExtScanParam & pw5150::kExtContinuousScan) != 0;
  job.ExtBit10 = (p.ExtScanParam & pw5150::kExtContinueOnMultifeed) != 0;
  job.ExtParam2Bit27 = (p.ExtScanParam2 & pw5150::kExt2ContinueOnSkew) != 0;
  job.UnknownLength = IsLengthUnknown(p);
  job.JpegMode = p.ScanMode >= 7 && p.ScanMode <= 11;
  // Format 0 is two-sided in separate pipes, formats 1 to 3 are interleaved, and format 2 also
  // sets DeMuxOption. Formats above 3, such as 5, set none of these flags.
  const bool duplex = p.ScanMethod == 4;
  job.DuplexFormat = duplex ? layout.duplex_format : 0;
  job.TwoSided = duplex && layout.duplex_format <= 3;
  job.Interleaved = duplex && layout.duplex_format >= 1 && layout.duplex_format <= 3;
  job.DeMuxOption = duplex && layout.duplex_format == 2;
  job.IOLineBytes = p.PixelNum * p.BitPerPixel / 8;
  // With no page_bytes given, a 100-line window of 848 one-byte pixels gives 84800 bytes.
  job.PageBytes = layout.page_bytes != 0 ? layout.page_bytes
                                          : std::uint64_t{LongLineNum(p)} * static_cast<std::uint64_t>(job.IOLineBytes);
  job.IOBlockSize = layout.read_block;
  job.ReadBlock = layout.read_block;
  job.DeMuxBlock = layout.demux_block;
  // One buffer of 16 read blocks: front I/O starts at block 0, rear I/O at block 4 and the image
  // at block 8, so each I/O region holds 4 blocks.
  job.JobBuffer = std::make_unique<std::uint8_t[]>(16 * std::size_t{job.IOBlockSize});
  job.FrontIOBuffer = job.JobBuffer.get();
  job.RearIOBuffer = job.FrontIOBuffer + 4 * std::size_t{job.IOBlockSize};
  job.ImageBuffer = job.FrontIOBuffer + 8 * std::size_t{job.IOBlockSize};
  AddPipe(job.pipes.front.io);
  if (duplex && layout.duplex_format == 0) AddPipe(job.pipes.rear.io);
}

}  // namespace pw::engine::testing
