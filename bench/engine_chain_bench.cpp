// Throughput of the whole image-process chain of each kind of job, built from the scanner model's own plans.
//
// Each benchmark prepares a job on the PW5150 model (INQUIRY values as the
// scanner reports them, the colour transfer type from the registry of a
// private root), builds the front chain from the model's plan and runs blocks
// of 64 device lines of an A4 page through it. It reports device bytes in per
// second (bytes_per_second), and the same rate as a multiple of a single-core
// memcpy measured in this run (x_memcpy) and of the 53 MB/s of USB 2.0 high
// speed (x_usb; the goal is 10 or more). Both are rate counters, so the
// library prints them with a "/s" it adds to every rate; read them as plain
// ratios. The label names the plan's stages.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_table.h"
#include "imaging_bench_support.h"
#include "model/color_transfer_type.h"
#include "model/inquiry_view.h"
#include "model/pw5150_model.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"
#include "pw5150/nvm_data.h"
#include "temporary_root.h"

namespace {

using namespace pw::engine;
using namespace pw::bench;

constexpr std::uint16_t kA4Width = 2480;   // 1/300 inch
constexpr std::uint32_t kA4Length = 3508;  // 1/300 inch

// The registry the model reads lives in a private root for the whole run.
using PrivateRoot = TemporaryRoot;

// INQUIRY values the plans read, as the PW5150 reports them.
const std::array<std::uint8_t, kInquiryCacheSize>& Pw5150Inquiry() {
  static const auto inquiry = [] {
    std::array<std::uint8_t, kInquiryCacheSize> bytes{};
    bytes[54] = bytes[55] = 4;                      // colour and grey pixel multiples
    bytes[56] = bytes[57] = bytes[58] = bytes[59] = 8;
    bytes[63] = 5;                                  // halftone patterns
    bytes[85] = 2580 >> 8, bytes[86] = 2580 & 0xFF;  // ADFMaxWidth
    bytes[87] = 4200 >> 8, bytes[88] = 4200 & 0xFF;  // ADFMaxLength
    bytes[95] = 0x04;                               // background lines with the page
    bytes[143] = 1;                                 // duplex lines interleaved one by one
    return bytes;
  }();
  return inquiry;
}

struct JobKind {
  std::uint8_t mode, bits, method;
  std::uint16_t dpi;
  std::uint16_t left;
  std::uint32_t color_transfer_type;  // "BoltColorTransferType" (byte 0: 300 dpi, byte 1: others)
  std::uint16_t ext;
  std::int16_t rear_leading_edge;     // 1/600 inch later than the front's
  std::uint32_t features_left_out = 0;  // processor features the run does without
};

ScanParameter Application(const JobKind& kind) {
  ScanParameter p{};
  p.ScanMode = kind.mode;
  p.BitPerPixel = kind.bits;
  p.ScanMethod = kind.method;
  p.XRes = p.YRes = kind.dpi;
  p.Left = kind.left;
  p.Width = kA4Width;
  p.PixelNum = static_cast<std::uint16_t>(std::uint32_t{kind.dpi} * kA4Width / 300);
  p.Length = static_cast<std::uint16_t>(kA4Length);
  const std::uint32_t lines = kind.dpi * kA4Length / 300;
  p.LineNum = static_cast<std::uint16_t>(lines);
  p.HiWordLineNum = static_cast<std::uint16_t>(lines >> 16);
  p.ExtScanParam = kind.ext;
  return p;
}

std::string StageLabel(std::uint32_t count, const ImageStage* stages) {
  std::string label;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!label.empty()) label += " > ";
    const char* name = StageName(stages[i].id);
    label += name ? name : "?";
  }
  return label;
}

void BM_JobChain(benchmark::State& state, JobKind kind) {
  static PrivateRoot root;
  {
    pw::registry::Key key;
    if (key.Create(pw::registry::HKEY_LOCAL_MACHINE, kTransferSizeKey) != pw::win::ERROR_SUCCESS ||
        key.SetDword(kColorTransferTypeValue, kind.color_transfer_type) != pw::win::ERROR_SUCCESS) {
      state.SkipWithError("cannot write the colour transfer type");
      return;
    }
  }
  BindInquiryCache(Pw5150Inquiry().data());
  CPW5150 model;
  pw5150::NVMData nvm{};
  nvm.LeadingEdgeADFRearPage = kind.rear_leading_edge;
  model.SetNVMCopy(reinterpret_cast<const std::uint8_t*>(&nvm));
  model.PrepareJob(Application(kind));

  std::uint32_t count = 0;
  const ImageStage* stages = nullptr;
  model.GetImagePlan(kFrontImagePlan, &count, &stages);
  if (count == 0) {
    state.SkipWithError("the job needs no chain");
    return;
  }
  ImageProcessChain chain;
  if (!chain.Create(count, stages, ReadProcessorFeatures() & ~kind.features_left_out) || !chain.ResetChain()) {
    state.SkipWithError("the chain could not be created");
    return;
  }
  state.SetLabel(StageLabel(count, stages));
  const ScanParameter& device = model.device_parameter();
  const std::size_t block_bytes = std::size_t{device.PixelNum} * device.BitPerPixel / 8 * kBlockLines;
  TimeChainBlocks(state, chain, block_bytes);
}

BENCHMARK(BM_Memcpy);

// Grey: the duplex leading-edge cut; scaled from 200 and from 400 dpi; line
// art and halftone from grey.
BENCHMARK_CAPTURE(BM_JobChain, grey_duplex_cut, JobKind{2, 8, 4, 300, 0, 0, 0, 60});
BENCHMARK_CAPTURE(BM_JobChain, grey_200dpi_scaled, JobKind{2, 8, 1, 200, 0, 0, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, grey_400dpi_scaled, JobKind{2, 8, 1, 400, 0, 0, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, lineart_300dpi, JobKind{0, 1, 1, 300, 0, 0, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, diffusion_300dpi, JobKind{1, 1, 1, 300, 0, 0, 0, 0});
// The same without AVX2, and with no features at all: the plain loop every processor runs.
BENCHMARK_CAPTURE(BM_JobChain, diffusion_300dpi_sse2, JobKind{1, 1, 1, 300, 0, 0, 0, 0, kFeatureAvx2});
BENCHMARK_CAPTURE(BM_JobChain, diffusion_300dpi_plain, JobKind{1, 1, 1, 300, 0, 0, 0, 0, ~0u});
// Colour by transfer type: 1 plain (only scaled: unscaled it needs no chain),
// 2 whole sensor cut on the host, 3 sensor packed on the host, 4 YCC, 5 YCC
// packed on the host; with and without scaling.
BENCHMARK_CAPTURE(BM_JobChain, colour_type1_200dpi_scaled, JobKind{4, 24, 1, 200, 0, 0x0101, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type1_200dpi_preview, JobKind{4, 24, 1, 200, 0, 0x0101, 0x4000, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type2_300dpi, JobKind{4, 24, 1, 300, 50, 0x0202, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type3_300dpi, JobKind{4, 24, 1, 300, 50, 0x0303, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type3_200dpi_scaled, JobKind{4, 24, 1, 200, 50, 0x0303, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type4_300dpi, JobKind{4, 24, 1, 300, 0, 0x0404, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type5_600dpi, JobKind{4, 24, 1, 600, 50, 0x0505, 0, 0});
BENCHMARK_CAPTURE(BM_JobChain, colour_type5_400dpi_scaled, JobKind{4, 24, 1, 400, 50, 0x0505, 0, 0});

}  // namespace
