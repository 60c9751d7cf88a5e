// The I/O thread against the simulated scanner: packets per sheet and layout, read errors, page content.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <string>

#include "scan/scan_job_state.h"
#include "sim_job_fixture.h"
#include "simscanner/command_fault.h"
#include "status/status_table.h"
#include "threads/io_thread_body.h"
#include "threads/scan_threads.h"
#include "transport/data_types.h"

namespace pw::engine::testing {
namespace {

using simscanner::Side;
using simscanner::SheetSpec;

// Opcodes that recorder().Of picks exchanges by: the tests count SCAN commands per job and read
// byte 5 of the last release command's block.
constexpr std::uint8_t kScan = 0x1B;
constexpr std::uint8_t kReleaseUnit = 0x17;
constexpr std::uint16_t kSheetOfLines50 = 150;  // 1/300 inch: 50 lines at 100 dpi

// Expected traces name a failure by its error code; StatusForError turns that code into the status
// number the packets carry.
std::string S(std::uint32_t error) { return std::to_string(StatusForError(error)); }

// Sheets of the simulated feeder.
SheetSpec ShortSheet(std::uint32_t odd_end_bytes = 0) {
  SheetSpec sheet;
  sheet.length = kSheetOfLines50;
  // A nonzero odd_end_bytes leaves part of a line after the last whole one; the "page end inside a
  // line" case still expects exactly 50 lines.
  sheet.odd_end_bytes = odd_end_bytes;
  return sheet;
}
SheetSpec ShortSheetMultifeedAtEnd() {
  SheetSpec sheet = ShortSheet();
  sheet.multifeed_at = 147;  // line 49: in the block that ends the page
  return sheet;
}
SheetSpec ShortSheetSkewAtEnd() {
  SheetSpec sheet = ShortSheet();
  sheet.skew_at = 147;  // line 49: in the block that ends the page, as a whole JPEG side is
  return sheet;
}
SheetSpec MultifeedAt(std::uint32_t at) {
  SheetSpec sheet;
  sheet.multifeed_at = at;
  return sheet;
}
SheetSpec SkewAt(std::uint32_t at) {
  SheetSpec sheet;
  sheet.skew_at = at;
  return sheet;
}
SheetSpec JamAt(std::uint32_t at) {
  SheetSpec sheet;
  sheet.jam_at = at;
  return sheet;
}
SheetSpec Marked(std::vector<std::uint32_t> marks, bool with_starts = false) {
  SheetSpec sheet;
  sheet.page_marks = std::move(marks);
  sheet.marks_with_starts = with_starts;
  return sheet;
}

TEST_F(SimJobTest, PacketsPerSheetFollowTheDuplexLayout) {
  struct Case {
    const char* name;
    std::uint8_t method;
    int format;
    const char* trace;
    std::size_t scans;
  };
  // Each case scans two default sheets that are longer than the window: 100 lines in 8-line blocks
  // make 12 full blocks and a last one of 4 (I12 I*). Format 5 sends four page groups for the two
  // sheets, yet still only two SCAN commands.
  const Case cases[] = {
      {"simplex", 1, 0, "I12 I* E R I12 I* E L", 2},
      {"front and rear in two pipes", 4, 0, "I12 I* E R I12 I* E L", 2},
      {"interleaved, page doubled", 4, 1, "I12 I* E R I12 I* E L", 2},
      {"interleaved with stripes", 4, 3, "I12 I* E R I12 I* E L", 2},
      {"two passes, paper kept for the second", 4, 5, "I12 I* E R I12 I* E R I12 I* E R I12 I* E L", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is a job of its own in this process.
    recorder().exchanges.clear();
    server().LoadSheets({SheetSpec{}, SheetSpec{}});
    LayoutModel model(static_cast<std::uint8_t>(c.format), {43, 0});
    const Drained d = RunIo(Layout(c.method, c.format), model);
    EXPECT_EQ(d.trace, c.trace);
    EXPECT_EQ(recorder().Of(kScan).size(), c.scans);
    EXPECT_FALSE(server().Status().scanning);
    // Only duplex format 0 gets a rear I/O pipe in WireIoJob, so only then does Drain fill
    // rear_pages for this comparison.
    if (c.format == 0 && c.method == 4) {
      for (std::size_t page = 0; page < d.rear_pages.size(); ++page) {
        EXPECT_EQ(d.rear_pages[page].size(), d.front_pages[page].size());
      }
    }
  }
}

TEST_F(SimJobTest, SimplexPagesHoldTheSheetsLineForLine) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets({SheetSpec{}, ShortSheet()});
  LayoutModel model(0, {43, 0});
  const Drained d = RunIo(Layout(1), model);
  // The window's 100 lines come first (I12 I*), then the short sheet's 50 lines: six full blocks
  // and a last one of 2 (I6 I*). The last sheet's release is the job's L, not an R.
  EXPECT_EQ(d.trace, "I12 I* E R I6 I* E L");
  ASSERT_EQ(d.front_pages.size(), 2u);
  ExpectLines(d.front_pages[0], sheets[0], Side::Front, 0, kWindowLines);
  // The second sheet ends before the window: its page ends with its last line.
  ExpectLines(d.front_pages[1], sheets[1], Side::Front, 0, 50);
}

// Each entry is one single-sheet simplex job: ext and ext2 go into ExtScanParam and ExtScanParam2,
// and release_link is the expected byte 5 of the last release command.
struct ErrorCase {
  std::string name;
  SheetSpec sheet;
  std::optional<simscanner::CommandFault> fault;
  std::uint16_t ext = 0;
  std::uint32_t ext2 = 0;
  std::string trace;
  std::uint8_t release_link = 0;
  // Pages of the sheet as (first line, lines).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;
};

// A fault on read commands (opcode 0x28) of data type 0 that answers with the given sense key and
// ASC; count is handed to the simulator as it is.
simscanner::CommandFault ImageReadSense(std::uint8_t key, std::uint16_t asc, std::uint32_t count = 1) {
  simscanner::CommandFault fault;
  fault.opcode = 0x28;
  fault.data_type = 0x00;
  fault.sense_key = key;
  fault.asc = asc;
  fault.count = count;
  return fault;
}

TEST_F(SimJobTest, ReadErrorsAndTheirContinueBits) {
  // These bits decide the outcome of an error. It either rides as a message (+status) on the next
  // image packet, or fails the sheet (x status, then L!status), or with skew forwarding ends the
  // page early and fails only the release (L!253).
  const std::uint16_t continue_multifeed = pw5150::kExtContinueOnMultifeed;
  const std::uint32_t continue_skew = pw5150::kExt2ContinueOnSkew;
  const std::uint32_t forward_skew = pw5150::kExt2SkewForwarding;
  const std::vector<ErrorCase> cases = {
      {"page end", ShortSheet(), {}, 0, 0, "I6 I* E L", 0, {{0, 50}}},
      {"page end inside a line keeps whole lines", ShortSheet(100), {}, 0, 0,
       "I6 I* E L", 0, {{0, 50}}},
      {"page end with multifeed, continue on", ShortSheetMultifeedAtEnd(), {}, continue_multifeed, 0,
       "I6 I*+187 E L", 0, {{0, 50}}},
      {"page end with multifeed, continue off", ShortSheetMultifeedAtEnd(), {}, 0, 0, "I6 x187 E L!187", 0,
       {{0, 48}}},
      {"multifeed, continue on: message with the next packet", MultifeedAt(30), {}, continue_multifeed, 0,
       "I2 I+187 I9 I* E L", 0, {{0, 100}}},
      {"multifeed, continue off: the sheet fails", MultifeedAt(30), {}, 0, 0, "I x187 E L!187", 0, {{0, 8}}},
      {"skew, continue on: message with the next packet", SkewAt(30), {}, 0, continue_skew,
       "I2 I+253 I9 I* E L", 0, {{0, 100}}},
      {"skew, continue off: the sheet fails", SkewAt(30), {}, 0, 0,
       "I x" + S(2033) + " E L!" + S(2033), 0, {{0, 8}}},
      {"skew forwarded: virtual page end, failure at release", SkewAt(30), {}, 0, forward_skew,
       "I x* E L!253", 0, {{0, 8}}},
      {"skew in the block that ends the page, continue off: the sheet fails", ShortSheetSkewAtEnd(), {}, 0, 0,
       "I6 x" + S(2033) + " E L!" + S(2033), 0, {{0, 48}}},
      {"skew in the block that ends the page, forwarded", ShortSheetSkewAtEnd(), {}, 0, forward_skew,
       "I6 x* E L!253", 0, {{0, 48}}},
      {"start of page", SheetSpec{}, ImageReadSense(0, 0x800A), 0, 0, "x* E L", 0, {{0, 0}}},
      {"several page ends", Marked({3 * kLine, 5 * kLine}), {}, 0, 0, "I* E I* E L", 0,
       {{0, 3}, {3, 2}}},
      {"page ends and starts", Marked({3 * kLine, 4 * kLine, 6 * kLine}, true), {}, 0,
       0, "I* E I* E L", 0, {{0, 3}, {4, 2}}},
      {"cancel button", SheetSpec{}, ImageReadSense(0x0B, 0), 0, 0,
       "x" + S(2010) + " x159 E L!" + S(2010), 1, {{0, 0}}},
      {"paper jam is an I/O failure", JamAt(30), {}, 0, 0, "I x" + S(2013) + " E L!" + S(2013), 0, {{0, 8}}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    server().ClearJam();
    server().ClearFeeder();
    recorder().exchanges.clear();
    const std::uint32_t sheet = server().LoadSheets({c.sheet}).front();
    if (c.fault) server().InjectFault(*c.fault);
    JobLayout layout = Layout(1);
    layout.parameter.ExtScanParam = c.ext;
    layout.parameter.ExtScanParam2 = c.ext2;
    LayoutModel model(0, {43, 0});
    const Drained d = RunIo(layout, model);
    EXPECT_EQ(d.trace, c.trace);
    const auto releases = recorder().Of(kReleaseUnit);
    ASSERT_FALSE(releases.empty());
    // Only the cancel-button case expects 1 here; every other case expects 0.
    EXPECT_EQ(releases.back().block[5], c.release_link);
    ASSERT_EQ(d.front_pages.size(), c.pages.size());
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      ExpectLines(d.front_pages[i], sheet, Side::Front, c.pages[i].first, c.pages[i].second);
    }
  }
}

TEST_F(SimJobTest, PageEndPositionsOutOfOrderFailTheRead) {
  server().LoadSheets({Marked({3 * kLine, 5 * kLine})});
  // The device answers the second position as lying before the first.
  int words = 0;
  // The hook counts only reads of the device status word. On the second one it overwrites the
  // first four bytes with 0, 0, 0, 1, and the job then fails with error 2999 before any image
  // data.
  recorder().after_read = [&words](const CommandBlock& block, std::uint8_t* buffer, std::uint32_t) {
    if (block[0] == 0x28 && block[2] == data_type::kDeviceStatusWord && ++words == 2) {
      std::fill_n(buffer, 4, 0);
      buffer[3] = 1;
    }
  };
  LayoutModel model(0, {43, 0});
  const Drained d = RunIo(Layout(1), model);
  EXPECT_EQ(d.trace, "x" + S(2999) + " E L!" + S(2999));
}

TEST_F(SimJobTest, UserCancelEndsTheJobAfterTheBlock) {
  server().LoadSheets({SheetSpec{}, SheetSpec{}});
  // With cancel set before the run, one image block still goes out. It is followed by an empty
  // packet with status 159 that is marked last (packets[1].bLast), and the release carries 1 in
  // byte 5.
  Job().CancelRequested = true;
  LayoutModel model(0, {43, 0});
  const Drained d = RunIo(Layout(1), model);
  EXPECT_EQ(d.trace, "I x159 E L");
  EXPECT_EQ(d.packets[1].bLast, 1);
  EXPECT_EQ(recorder().Of(kReleaseUnit).back().block[5], 1);
}

TEST_F(SimJobTest, ADeviceFailureBeforeTheSheetStillEndsTheJob) {
  // No paper: SCAN fails, and the job still ends with its last release packet.
  LayoutModel model(0, {43, 0});
  const Drained d = RunIo(Layout(1), model);
  EXPECT_EQ(d.trace, "x" + S(2015) + " E L");
  // The packet keeps the raw error 2015 in dwStatusLong, while its trace token shows the status
  // that S(2015) gives.
  EXPECT_EQ(d.packets.front().dwStatusLong, 2015u);
  EXPECT_EQ(recorder().Of(kReleaseUnit).back().block[5], 1);
}

TEST_F(SimJobTest, SheetCapEndsABatchByCount) {
  server().LoadSheets({SheetSpec{}, SheetSpec{}, SheetSpec{}});
  JobLayout layout = Layout(1);
  // A cap of two sheets with three loaded: the job stops after two sheets and the third stays in
  // the feeder.
  layout.parameter.byPagesThisJob = 2;
  LayoutModel model(0, {43, 0});
  EXPECT_EQ(RunIo(layout, model).trace, "I12 I* E R I12 I* E L");
  EXPECT_EQ(server().Status().feeder_sheets, 1u);
}

TEST_F(SimJobTest, ContinuousScanStartsEachSheetInPlaceUntilTheFeederIsEmpty) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets({ShortSheet(), ShortSheet()});
  JobLayout layout = Layout(1);
  layout.parameter.ExtScanParam = pw5150::kExtContinuousScan;
  LayoutModel model(0, {12, 21, 38, 43, 0});  // 38: the bytes after a page end are not image
  const Drained d = RunIo(layout, model);
  // Each page end releases the sheet and starts the next; the job's end adds
  // its own (empty) page end.
  EXPECT_EQ(d.trace, "I6 I* E I6 I* E E L");
  EXPECT_EQ(recorder().Of(kScan).size(), 2u);
  ASSERT_EQ(d.front_pages.size(), 3u);
  ExpectLines(d.front_pages[0], sheets[0], Side::Front, 0, 50);
  ExpectLines(d.front_pages[1], sheets[1], Side::Front, 0, 50);
  EXPECT_TRUE(d.front_pages[2].empty());
}

TEST_F(SimJobTest, DuplexPagesSplitIntoFrontAndRearLineForLine) {
  // I/O thread and demultiplexer run together, as in a job.
  const std::vector<std::uint32_t> sheets = server().LoadSheets({SheetSpec{}, SheetSpec{}});
  JobLayout layout = Layout(4, 3);
  // Format 3 is interleaved, so WireIoJob makes only pipes.front.io; the two demultiplexer output
  // pipes that Drain reads are added here.
  WireIoJob(layout);
  ScanJobState& job = Job();
  AddPipe(job.pipes.front.de_duplex);
  AddPipe(job.pipes.rear.de_duplex);
  LayoutModel model(3, {43, 0});
  ASSERT_TRUE(recorder().MediaCheck(0, 1, &job.LastADFStatus));
  // The demultiplexer runs on its own thread beside the I/O body on this one. It is joined before
  // Drain, as any std::thread must be before it goes out of scope.
  std::thread demux([] { DeMuxThread(Job()); });
  std::atomic<std::uint64_t> blocked{0};
  RunIoThreadBody(Job(), recorder(), model, blocked);
  demux.join();
  const Drained d = Drain(*job.pipes.front.de_duplex, job.pipes.rear.de_duplex);
  EXPECT_EQ(d.trace, "I12 I* E R I12 I* E L");
  ASSERT_EQ(d.front_pages.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ExpectLines(d.front_pages[i], sheets[i], Side::Front, 0, kWindowLines);
    ExpectLines(d.rear_pages[i], sheets[i], Side::Rear, 0, kWindowLines);
  }
  EXPECT_EQ(job.pipes.front.io->CurrentPageCount(), 0u);
  EXPECT_EQ(job.pipes.front.de_duplex->CurrentPageCount(), 2u);
}

// This test has no fixture, so there is no opened engine or simulated scanner, and IOThread is
// called directly. The job still gets an empty packet with status 129, a page end and the last
// release.
TEST(IoThread, WithoutAScannerTheJobStillGetsItsLastPackets) {
  JobLayout layout;
  layout.parameter = GrayParameter(1, kPixels, kWindowLines);
  layout.read_block = kBlockLines * kLine;
  WireIoJob(layout);
  IOThread(Job());
  const Drained d = Drain(*Job().pipes.front.io);
  EXPECT_EQ(d.trace, "x129 E L");
}

}  // namespace
}  // namespace pw::engine::testing
