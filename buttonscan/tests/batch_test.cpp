// Whole batches from the simulated scanner through the engine, the data-source stand-in and CTWAINwrap, every byte checked.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver_session.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "scripted_source.h"
#include "simscanner/device_options.h"
#include "simscanner/page_image.h"
#include "simscanner/sim_server.h"
#include "testing/simulated_device.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {
namespace {

using testing::DefaultInfo;
using testing::SourceLibrary;

// The same serial names the simulated server, the installed device and the USB address the engine
// backend is pointed at.
constexpr const char* kSerial = "QPBATCH01";

// One delivered image: geometry, side and page as StartImage reported them, plus every byte read.
struct Image {
  std::int32_t width = 0;
  std::int32_t lines = 0;
  std::int32_t width_bytes = 0;
  std::int32_t side = 0;
  std::int32_t page = 0;
  std::vector<std::uint8_t> bytes;
};

// Images read before a failure are kept alongside the failing status.
struct Job {
  std::uint32_t status = QPHARDWARE_STATUS_OK;  // the first status that was not OK
  std::vector<Image> images;
};

class ButtonScanBatch : public ::testing::Test {
 protected:
  // The simulator must exist before the device is installed and the backend is pointed at its
  // address.
  void SetUp() override {
    simscanner::DeviceOptions options;
    options.serial = kSerial;
    server_ = std::make_unique<simscanner::SimServer>(options);
    ASSERT_TRUE(pw::testing::InstallSimulatedDevice(kSerial));
    ASSERT_TRUE(source_.loaded());
    source_.control().UseEngineBackend(PW5150_ENGINE_LIBRARY,
                                       scan::UsbDeviceAddress(simscanner::kVendorId, simscanner::kProductId, kSerial));
  }
  void TearDown() override {
    // Disconnect runs before the server is destroyed, so the teardown reaches a live simulator.
    wrap_.Disconnect();
    server_.reset();
  }

  // Loads sheets of these lengths (1/300 inch) and returns their tags.
  std::vector<std::uint32_t> Load(const std::vector<std::uint32_t>& lengths) {
    std::vector<simscanner::SheetSpec> sheets(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) sheets[i].length = lengths[i];
    return server_->LoadSheets(sheets);
  }

  // Connect, configure and read images until the job ends or fails.
  Job Scan(_QPSCANINFO info, std::int32_t cancel_after_bytes = -1) {
    Job job;
    // Only the first failure is recorded; the job comes back with the images collected so far.
    const auto fail = [&](std::uint32_t status) {
      if (job.status == QPHARDWARE_STATUS_OK) job.status = status;
      return job;
    };
    if (std::uint32_t s = wrap_.Connect(&info, SourceLibrary::Path().c_str()); s != QPHARDWARE_STATUS_OK) return fail(s);
    if (std::uint32_t s = wrap_.Configure(&info); s != QPHARDWARE_STATUS_OK) return fail(s);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(info.MaxBufferSize));
    // The 64-image cap stops a source that never marks the job's end; running out of it counts as
    // FAIL.
    for (int guard = 0; guard < 64; ++guard) {
      if (std::uint32_t s = wrap_.StartImage(&info); s != QPHARDWARE_STATUS_OK) return fail(s);
      // Captured right after StartImage, before the reads update the page info.
      Image image{info.WidthPixels, info.Lines, info.WidthBytes, info.ActiveSide, info.PagesScanned, {}};
      bool end = false;
      while (!end) {
        std::uint32_t status = 0;
        const std::uint32_t written =
            wrap_.ReadImageData(&info, buffer.data(), static_cast<std::int32_t>(buffer.size()), &status, &end);
        if (status != QPHARDWARE_STATUS_OK) return fail(status);
        // Only the first `written` bytes of the buffer are new.
        image.bytes.insert(image.bytes.end(), buffer.begin(), buffer.begin() + written);
        if (cancel_after_bytes >= 0 && image.bytes.size() >= static_cast<std::size_t>(cancel_after_bytes)) {
          job.images.push_back(std::move(image));
          // Cancels as soon as enough bytes have arrived, without calling FinishImage.
          wrap_.CancelScan();
          return job;
        }
      }
      job.images.push_back(std::move(image));
      const std::uint32_t finished = wrap_.FinishImage(&info);
      if (finished != QPHARDWARE_STATUS_OK) return fail(finished);
      // Value 1 is FinishImage's mark of a clean job end; any other value goes on to the next
      // image.
      if (info.Value == 1) return job;  // the job ended cleanly
    }
    return fail(QPHARDWARE_STATUS_FAIL);
  }

  // Every line of every image against the simulator's rendering of its sheet and side.
  // Below the scanner's 300 dpi the engine resamples, so lines are only counted there.
  void ExpectSheets(const Job& job, const std::vector<std::uint32_t>& tags, const std::vector<std::uint32_t>& lines,
                    bool duplex, simscanner::PixelKind kind, std::uint16_t dpi) {
    // Bytes are compared only at 300 dpi; at other resolutions only the line counts are checked.
    const bool exact = dpi == 300;
    const std::size_t per_sheet = duplex ? 2 : 1;
    ASSERT_EQ(job.images.size(), tags.size() * per_sheet);
    for (std::size_t i = 0; i < job.images.size(); ++i) {
      SCOPED_TRACE("image " + std::to_string(i));
      const Image& image = job.images[i];
      const std::size_t sheet = i / per_sheet;
      // Duplex images alternate front and rear for each sheet, and pages are numbered from 1
      // across the whole job.
      const bool rear = duplex && i % 2 == 1;
      EXPECT_EQ(image.side, rear ? 1 : 0);
      EXPECT_EQ(image.page, static_cast<std::int32_t>(i + 1));
      EXPECT_EQ(image.lines, static_cast<std::int32_t>(lines[sheet]));
      // The byte count must equal lines × padded line width, e.g. 100 × 2552.
      ASSERT_EQ(image.bytes.size(), static_cast<std::size_t>(image.lines) * image.width_bytes);
      // Line art is the source's own: grey levels at or above its threshold (127 from
      // the record's 50) become white, a set bit.
      const bool line_art = kind == simscanner::PixelKind::Binary;
      simscanner::LineFormat format;
      format.kind = line_art ? simscanner::PixelKind::Gray8 : kind;
      format.pixels = static_cast<std::uint32_t>(image.width);
      format.x_res = format.y_res = dpi;
      std::uint32_t wrong = 0;
      for (std::int32_t y = 0; exact && y < image.lines; ++y) {
        std::vector<std::uint8_t> expected = simscanner::ExpectedLine(
            format, tags[sheet], rear ? simscanner::Side::Rear : simscanner::Side::Front, static_cast<std::uint32_t>(y));
        if (line_art) {
          std::vector<std::uint8_t> bits((expected.size() + 7) / 8, 0);
          for (std::size_t x = 0; x < expected.size(); ++x) {
            // Bits go most significant first: pixel 9 sets 0x40 in byte 1.
            if (expected[x] >= 127) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          }
          expected = std::move(bits);
        }
        // The module hands colour over blue-green-red.
        if (kind == simscanner::PixelKind::Rgb24) {
          // Swaps the first and third byte of each pixel.
          for (std::size_t p = 0; p + 2 < expected.size(); p += 3) std::swap(expected[p], expected[p + 2]);
        }
        const std::uint8_t* got = image.bytes.data() + static_cast<std::size_t>(y) * image.width_bytes;
        // Only the expected bytes are compared, so the padding at the end of each line is not
        // checked.
        if (std::memcmp(got, expected.data(), expected.size()) != 0) ++wrong;
      }
      EXPECT_EQ(wrong, 0u);
    }
  }

  std::unique_ptr<simscanner::SimServer> server_;
  SourceLibrary source_;
  CTWAINwrapOver wrap_;
};

simscanner::SheetSpec Sheet(std::uint32_t length) {
  simscanner::SheetSpec sheet;
  sheet.length = length;
  return sheet;
}

_QPSCANINFO Info(std::int32_t data_type, std::int32_t dpi, bool duplex) {
  _QPSCANINFO info = DefaultInfo();
  info.DataType = data_type;
  // 24 bits for colour, 1 for line art, 8 for anything else.
  info.PixelBits = data_type == QPSCANMODE_COLOR ? 24 : data_type == QPSCANMODE_BITONAL ? 1 : 8;
  info.Xresolution = info.Yresolution = dpi;
  info.Duplex = duplex ? 1 : 0;
  // The window is in pixels at dpi, for an 8.5 × 11 inch page: {0, 0, 2550, 3300} at 300 dpi.
  info.Window = {0, 0, dpi * 17 / 2, dpi * 11};
  // Scan sizes its read buffer from this value.
  info.MaxBufferSize = 64000;
  return info;
}

TEST_F(ButtonScanBatch, DuplexGreyAndSimplexColourBatches) {
  struct Case {
    const char* name;
    std::int32_t data_type;
    std::int32_t dpi;
    bool duplex;
    std::vector<std::uint32_t> sheet_lengths;
    simscanner::PixelKind kind;
  };
  // Short sheets keep the pages small (the 32-bit run is emulated).
  const Case cases[] = {
      {"duplex grey 300 dpi", QPSCANMODE_GREY, 300, true, {100, 120, 60}, simscanner::PixelKind::Gray8},
      {"simplex colour 300 dpi", QPSCANMODE_COLOR, 300, false, {60, 45}, simscanner::PixelKind::Rgb24},
      {"duplex colour 100 dpi", QPSCANMODE_COLOR, 100, true, {150, 90}, simscanner::PixelKind::Rgb24},
      {"duplex line art 300 dpi", QPSCANMODE_BITONAL, 300, true, {120}, simscanner::PixelKind::Binary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads its own sheets and ends with Disconnect, so the next case connects afresh.
    const std::vector<std::uint32_t> tags = Load(c.sheet_lengths);
    const Job job = Scan(Info(c.data_type, c.dpi, c.duplex));
    ASSERT_EQ(job.status, QPHARDWARE_STATUS_OK);
    std::vector<std::uint32_t> lines;
    // Lengths are in 1/300 inch, so 150 at 100 dpi gives 50 lines.
    for (std::uint32_t length : c.sheet_lengths) lines.push_back(length * static_cast<std::uint32_t>(c.dpi) / 300);
    ExpectSheets(job, tags, lines, c.duplex, c.kind, static_cast<std::uint16_t>(c.dpi));
    // After a clean end job_finished_ is set, so the answer comes without a query to the source.
    EXPECT_EQ(wrap_.GetAdfStatus(), QPHARDWARE_STATUS_ADF_EMPTY);
    wrap_.Disconnect();
  }
}

TEST_F(ButtonScanBatch, TheDefaultBackendFindsItsEngineAndTheAttachedScanner) {
  source_.control().Reset();  // the engine backend with nothing configured
  const std::vector<std::uint32_t> tags = Load({90});
  const Job job = Scan(Info(QPSCANMODE_GREY, 300, true));
  ASSERT_EQ(job.status, QPHARDWARE_STATUS_OK);
  ExpectSheets(job, tags, {90}, true, simscanner::PixelKind::Gray8, 300);
}

TEST_F(ButtonScanBatch, FlatbedPageWithAWindow) {
  // 3300/300 = an 11-inch sheet on the glass.
  const std::uint32_t tag = server_->SetFlatbed(Sheet(3300));
  _QPSCANINFO info = Info(QPSCANMODE_GREY, 300, true);
  info.ScanHardware = QPSCANHRDW_FLATBED;
  // At 300 dpi, 2550 × 300 pixels is the full 8.5-inch width by one inch, so 300 lines.
  info.Window = {0, 0, 2550, 300};  // one inch of the page
  const Job job = Scan(info);
  ASSERT_EQ(job.status, QPHARDWARE_STATUS_OK);
  // Duplex was requested, but the result is checked as simplex because DuplexReadBack forces
  // Duplex to 0 on a flatbed.
  ExpectSheets(job, {tag}, {300}, false, simscanner::PixelKind::Gray8, 300);
}

TEST_F(ButtonScanBatch, ScannerFaultsBecomeStatuses) {
  struct Case {
    const char* name;
    void (*prepare)(simscanner::SimServer&);
    std::uint32_t status;
  };
  const Case cases[] = {
      {"empty feeder", [](simscanner::SimServer&) {}, QPHARDWARE_STATUS_ADF_EMPTY},
      {"paper jam",
       [](simscanner::SimServer& s) {
         // Two 1-inch sheets; the second has jam_at 100.
         std::vector<simscanner::SheetSpec> sheets(2, simscanner::SheetSpec{});
         sheets[0].length = sheets[1].length = 300;
         sheets[1].jam_at = 100;
         s.LoadSheets(sheets);
       },
       QPHARDWARE_STATUS_PAPERJAM},
      {"cover open",
       [](simscanner::SimServer& s) {
         s.LoadSheets({Sheet(300)});
         s.SetCoverOpen(true);
       },
       QPHARDWARE_STATUS_LIDOPEN},
      {"skewed sheet",
       [](simscanner::SimServer& s) {
         // The skew sensor trips a third of an inch in: the scanner reports it with
         // the read that passes that point, well before the page's end.
         simscanner::SheetSpec sheet;
         sheet.length = 1500;
         sheet.skew_at = 100;
         s.LoadSheets({sheet});
       },
       QPHARDWARE_STATUS_DOCSKEW},
      {"unplugged",
       [](simscanner::SimServer& s) {
         s.LoadSheets({Sheet(300)});
         s.Unplug();
       },
       QPHARDWARE_STATUS_NOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the simulator before each case so that no fault carries over.
    server_->ClearFeeder();
    server_->SetCoverOpen(false);
    server_->ClearJam();
    server_->Replug();
    c.prepare(*server_);
    const Job job = Scan(Info(QPSCANMODE_GREY, 100, true));
    EXPECT_EQ(job.status, c.status);
    wrap_.Disconnect();
  }
}

TEST_F(ButtonScanBatch, CancelMidPageEndsTheJob) {
  Load({600, 600});
  // Cancels at 4000 bytes, which the first read of whole lines already passes (for example 75
  // lines of 852 bytes = 63900), so only one partial image is kept.
  const Job job = Scan(Info(QPSCANMODE_GREY, 100, true), 4000);
  // The cancel path never records a status, so the job stays OK.
  EXPECT_EQ(job.status, QPHARDWARE_STATUS_OK);
  ASSERT_EQ(job.images.size(), 1u);
  // CancelScan set job_finished_, so GetAdfStatus answers ADF_EMPTY without asking the feeder,
  // even though two sheets were loaded.
  EXPECT_TRUE(wrap_.job_finished());
  EXPECT_EQ(wrap_.GetAdfStatus(), QPHARDWARE_STATUS_ADF_EMPTY);
  EXPECT_EQ(wrap_.Disconnect(), QPHARDWARE_STATUS_OK);
}

}  // namespace
}  // namespace pw::qppw5150
