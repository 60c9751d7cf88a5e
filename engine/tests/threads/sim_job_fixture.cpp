// Runs the I/O thread against the simulated scanner and checks pages against its synthetic documents.
#include "sim_job_fixture.h"

#include <atomic>

#include "calibration/calibration.h"
#include "scan/scan_job_state.h"
#include "threads/io_thread_body.h"

namespace pw::engine::testing {

// Polls the lamp warm-up up to ten times and fails the test if it never reports ready. The polls'
// exchanges are then cleared so that the tests count only the job's own.
void SimJobTest::SetUp() {
  OpenedEngineTest::SetUp();
  bool ready = false;
  for (int poll = 0; poll < 10 && !ready; ++poll) ready = CheckLampWarmUp(recorder());
  ASSERT_TRUE(ready);
  recorder().exchanges.clear();
}

JobLayout SimJobTest::Layout(std::uint8_t method, int format) {
  JobLayout layout;
  layout.parameter = GrayParameter(method, kPixels, kWindowLines);
  layout.duplex_format = format;
  const bool interleaved = method == 4 && format >= 1 && format <= 3;
  // Eight lines of 848 bytes make 6784-byte reads, or 13568 for interleaved formats, where a block
  // holds both sides. demux_block is set to one line only for those formats.
  layout.read_block = kBlockLines * kLine * (interleaved ? 2 : 1);
  layout.demux_block = interleaved ? kLine : 0;
  return layout;
}

Drained SimJobTest::RunIo(const JobLayout& layout, CScanner& model) {
  WireIoJob(layout);
  // Job start leaves the feeder's state of its own MEDIA CHECK.
  EXPECT_TRUE(recorder().MediaCheck(0, 1, &Job().LastADFStatus));
  std::atomic<std::uint64_t> blocked{0};
  RunIoThreadBody(Job(), recorder(), model, blocked);
  // rear.io stays null unless WireIoJob made it for duplex format 0, and Drain reads a rear pipe
  // only then.
  return Drain(*Job().pipes.front.io, Job().pipes.rear.io);
}

void SimJobTest::ExpectLines(const std::vector<std::uint8_t>& page, std::uint32_t sheet, simscanner::Side side,
                             std::uint32_t first, std::uint32_t count) {
  // The size is checked first so that the line comparisons below never read past the page.
  ASSERT_EQ(page.size(), std::size_t{count} * kLine);
  simscanner::LineFormat format;
  format.kind = simscanner::PixelKind::Gray8;
  format.pixels = kPixels;
  format.x_res = format.y_res = 100;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::vector<std::uint8_t> expected = simscanner::ExpectedLine(format, sheet, side, first + i);
    const auto at = page.begin() + static_cast<std::ptrdiff_t>(std::size_t{i} * kLine);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), at))
        << "sheet " << sheet << " line " << first + i;
  }
}

}  // namespace pw::engine::testing
