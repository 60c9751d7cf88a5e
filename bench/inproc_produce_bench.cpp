// Produce's own cost per sheet in the in-process HAL (the service's Read over a fake LLD that writes nothing), against a sheet's scan time.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "console_session.h"
#include "fake_lld.h"
#include "hal/coclasses.h"
#include "hal/documents.h"
#include "kel_hal_pw5150_inproc.h"
#include "modulehost/module_host.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/library.h"
#include "platform/dylib/search_path.h"
#include "service_stand_in.h"
#include "temporary_root.h"
#include "vbuffer_registration.h"

namespace {

using namespace pw;

// A letter sheet at 300 dpi grey, both sides, at 40 MB/s.
constexpr std::uint32_t kBytesPerLine = 2552;
// Each side of the sheet has 3300 lines of 2552 bytes.
constexpr std::uint32_t kLines = 3300;
// Time to move both sides at 40 MB/s: 2 × 2552 × 3300 / 40e6 is about 0.421 s.
constexpr double kSheetSeconds = 2.0 * kBytesPerLine * kLines / 40e6;

// Builds the XML that the fake LLD returns for one side; only Side and NumberOfLines change, and
// the count's ASCII digits are widened char by char.
std::u16string Metadata(const char16_t* side, std::uint32_t lines) {
  const std::string count = std::to_string(lines);
  return u"<Result><Format><Compression>None</Compression><Pixels>Gray</Pixels><Interleave>Pixel</Interleave>"
         u"<Alignment>1</Alignment><LineOrder>TopDown</LineOrder><PixelOrder>LeftRight</PixelOrder>"
         u"<PixelGender>BlackIsZero</PixelGender><BitOrder>MSBFirst</BitOrder><BytesPerLine>2552</BytesPerLine>"
         u"<BitsPerPixel>8</BitsPerPixel></Format><Address><Page>1</Page><Image>1</Image><Side>" +
         std::u16string(side) + u"</Side><ScanMode>Duplex</ScanMode><LineOffset>0</LineOffset><NumberOfLines>" +
         std::u16string(count.begin(), count.end()) +
         u"</NumberOfLines></Address><ImageDimensions><Left>0</Left><Top>0</Top><Width>2552</Width>"
         u"<Length>3300</Length></ImageDimensions><Resolutions><X>300</X><Y>300</Y></Resolutions></Result>";
}

// Each iteration queues a two-side sheet while paused, then times one Produce. Because the counter
// is an inverted iteration-invariant rate, it reports Produce seconds per sheet second: for
// example, 4.2 ms per Produce gives about 0.01.
void BM_ProducePerSheet(benchmark::State& state) {
  const bench::TemporaryRoot root;
  // Without the buffer classes the benchmark cannot run, so it throws rather than skipping.
  if (!vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER)) throw std::runtime_error("no buffer classes");
  dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER});
  hal::SetActiveConsoleSessionForTesting(1);
  // The fake LLD's shared state comes from a function that the library exports, and the benchmark
  // reconfigures it between iterations.
  dylib::Library fake = dylib::Library::Open(std::string(PW_FAKE_LLD_FOLDER) + "/libPW5150LD.so");
  hal::testing::FakeLld* lld = fake.Function<hal::testing::FakeLld* (*)()>(kPwFakeLldStateName)();
  lld->record_calls = false;
  // This is 2 × 20 × 2552 = 102,080 bytes of 0x80.
  lld->background.assign(2 * 20 * kBytesPerLine, 0x80);
  {
    // Inside this block the scope serves the in-process ScannerService as IKELHAL, so the HAL and
    // host are released before the console session is cleared.
    hal::testing::LocalServerScope scope([] {
      auto service = com::MakeObject<hal::testing::ScannerService>(
          u"\\\\?\\usb#vid_1234&pid_5150#B#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", u"libPW5150LD.so");
      return com::ComPtr<hal::IKELHAL>(service.Get());
    });
    auto hal = com::MakeObject<hal::CKELHALPW5150InProc>();
    com::VARIANT none{};
    com::Bstr out;
    hal->Control(14, com::Bstr(std::u16string_view(hal::HalClsidDocument(hal::kScannerCoclasses[0]))).Get(),
                 out.Put(), &none, &none);
    com::LONG status = 0;
    hal->LockScanner(1, &status, 1000);
    com::ComPtr<hal::IKELModule> module;
    module.QueryFrom(static_cast<hal::IKELHAL*>(hal.Get()));
    // 8 << 20 is 8 MiB.
    modulehost::ModuleHost host(module, {8 << 20, 2, true});
    host.Configure(u"<Scanner/>");

    for (auto _ : state) {
      state.PauseTiming();
      // The answers are rebuilt while paused: boundary 2 for the front read and 3 for the back.
      hal::testing::ReadAnswer front = hal::testing::GoodRead(kBytesPerLine * kLines, 2, Metadata(u"Front", kLines));
      front.fill = false;  // the LLD's own work is not measured
      hal::testing::ReadAnswer back = front;
      back.boundary = 3;
      back.metadata = Metadata(u"Back", kLines);
      lld->reads = {front, back};
      state.ResumeTiming();
      if (host.Produce().result != com::S_OK) {
        state.SkipWithError("Produce failed");
        break;
      }
    }
    // Seconds of Produce (with the host's read-back of the payload) per second of scanning.
    state.counters["share_of_sheet_time"] =
        benchmark::Counter(kSheetSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  // Cleared after the scope closes, so later benchmarks do not inherit session 1.
  hal::SetActiveConsoleSessionForTesting(std::nullopt);
}

BENCHMARK(BM_ProducePerSheet)->Unit(benchmark::kMillisecond);

}  // namespace
