// Scanning from the simulated PW5150: every byte of a page, page ends with byte counts,
// duplex interleaving, pixel formats, background lines, counters and the flatbed.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_fixture.h"
#include "simscanner/page_image.h"
#include "simscanner/ycc_transfer.h"

namespace pw::simscanner::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds to SimTest a block-wise page reader and the conversion from a window to the LineFormat that
// ExpectedLine and DecodeLineTag take.
class ScanTest : public SimTest {
 protected:
  // Reads the page in blocks until the page end; returns the valid bytes and the page
  // end's byte count of the last block.
  struct Page {
    // Only the valid bytes of every block, joined across blocks, so a line cut by a block boundary
    // comes out whole.
    Bytes bytes;
    // Counts every READ issued, including the one that reports the page end.
    std::uint32_t blocks = 0;
    // Stays false when the guard runs out, which ReadPage also reports as a failure.
    bool page_end = false;
  };
  // Each READ of data type 0x00 asks for exactly block bytes. A success appends the whole block.
  // The first check condition ends the page: the sense must carry 0x8004, and its information
  // field gives how many leading bytes of that block are valid. With 2000-byte lines and a block
  // of 200017, a 3225-line page takes 32 full blocks (6400544 bytes) and a 33rd block holding
  // 49456 valid bytes.
  Page ReadPage(std::uint32_t block) {
    Page page;
    for (int guard = 0; guard < 100000; ++guard) {
      const CommandResult r = client().Command(ReadBlock(0x00, 0x0A0D, block), block);
      EXPECT_TRUE(r.transport_ok);
      EXPECT_EQ(r.data.size(), block);
      ++page.blocks;
      if (r.status == 0) {
        page.bytes.insert(page.bytes.end(), r.data.begin(), r.data.end());
        continue;
      }
      // Read straight after the failing READ, because any other command would discard the kept
      // sense.
      const Bytes sense = client().Sense();
      EXPECT_EQ(Asc(sense), 0x8004);
      const std::uint32_t valid = Information(sense);
      EXPECT_LE(valid, block);
      // The data phase is always the full length, so the bytes past the valid count must be zero
      // padding.
      for (std::uint32_t i = valid; i < block; ++i) EXPECT_EQ(r.data[i], 0);
      page.bytes.insert(page.bytes.end(), r.data.begin(), r.data.begin() + valid);
      page.page_end = true;
      return page;
    }
    ADD_FAILURE() << "no page end";
    return page;
  }

  // Left and top are in 1/1200 inch, so they are scaled to the window's resolution with truncating
  // division: left 1200 at 300 dpi gives 300 pixels, and top 300 gives 75 lines.
  static LineFormat FormatOf(const WindowSpec& spec, PixelKind kind) {
    LineFormat f;
    f.kind = kind;
    f.pixels = spec.pixels;
    f.x_res = spec.x_res;
    f.y_res = spec.y_res;
    f.left_pixels = spec.left * spec.x_res / 1200;
    f.top_lines = spec.top * spec.y_res / 1200;
    f.invert = spec.invert;
    return f;
  }
};

TEST_F(ScanTest, SimplexPageMatchesTheExpectedLinesAndEndsWithItsByteCount) {
  // The default sheet is 11 inches, which is 3300 lines at 300 dpi, and the window asks for 4200
  // lines, so the sheet ends first.
  const std::uint32_t sheet = server().LoadSheets({SheetSpec{}}).front();  // 11 inches
  WindowSpec spec;                                                          // 300 dpi grey, 14 inches asked
  spec.lines = 4200;
  spec.left = 1200;
  spec.width = 8000;
  spec.pixels = 2000;
  spec.top = 300;
  SetWindow(spec);
  WarmUp();
  Ok(SimpleBlock(0x16));
  Ok(SimpleBlock(0x1B, 0x80));
  const std::uint32_t line_bytes = spec.pixels;
  // 100 lines plus 17 bytes, so that block boundaries drift through the lines instead of landing
  // on their starts.
  const Page page = ReadPage(line_bytes * 100 + 17);  // blocks cut lines anywhere
  ASSERT_TRUE(page.page_end);
  // 3300 sheet lines less the 75 lines skipped by the top offset gives 3225.
  const std::uint32_t lines = 3300 - spec.top * 300 / 1200;
  ASSERT_EQ(page.bytes.size(), std::size_t{lines} * line_bytes);
  const LineFormat f = FormatOf(spec, PixelKind::Gray8);
  for (std::uint32_t line = 0; line < lines; ++line) {
    ASSERT_EQ(0, std::memcmp(page.bytes.data() + std::size_t{line} * line_bytes,
                             ExpectedLine(f, sheet, Side::Front, line).data(), line_bytes))
        << "line " << line;
  }
  // Reading on after the page end finds nothing more.
  EXPECT_EQ(Information(Fails(ReadBlock(0x00, 0x0A0D, 1000), 1000)), 0u);
  // The counters are checked only after 0x17, once the sheet is done with.
  Ok(SimpleBlock(0x17));
  const DeviceStatus status = server().Status();
  EXPECT_EQ(status.simplex_count, 1u);
  EXPECT_EQ(status.roller_count, 1u);
  EXPECT_FALSE(status.scanning);
}

// Here the 600-line window ends before the 3300-line sheet. The read of exactly 600 lines
// succeeds, and only the next READ reports the page end, with 0 valid bytes.
TEST_F(ScanTest, AWindowShorterThanTheSheetEndsAtTheWindowThenReportsAnEmptyPageEnd) {
  server().LoadSheets({SheetSpec{}});
  WindowSpec spec;
  spec.lines = 600;
  SetWindow(spec);
  WarmUp();
  Ok(SimpleBlock(0x1B));
  const std::uint32_t page = 600 * spec.pixels;
  EXPECT_EQ(Ok(ReadBlock(0x00, 0x0A0D, page), page).size(), page);
  const Bytes sense = Fails(ReadBlock(0x00, 0x0A0D, 64), 64);
  EXPECT_EQ(Asc(sense), 0x8004);
  EXPECT_EQ(Information(sense), 0u);
}

// Each side gives 1200 × 200 / 300 = 800 lines, and the window's 1500 lines never bind. In the
// stream, even units are front lines and odd units are rear lines, and unit / 2 is the line
// number.
TEST_F(ScanTest, DuplexInterleavesOneLineOfEachSide) {
  const std::uint32_t sheet = server().LoadSheets({SheetOfLength(1200)}).front();  // 4 inches
  WindowSpec spec;
  spec.duplex = true;
  spec.lines = 1500;
  spec.y_res = 200;
  spec.pixels = 1000;
  SetWindow(spec);
  WarmUp();
  Ok(SimpleBlock(0x1B));
  // 60000 bytes, which is 30 lines of 1000 bytes, so each block holds 15 lines of each side.
  const Page page = ReadPage(3 * 1000 * 2 * 10);
  const std::uint32_t lines_per_side = 1200 * 200 / 300;
  ASSERT_EQ(page.bytes.size(), std::size_t{2} * lines_per_side * 1000);
  const LineFormat f = FormatOf(spec, PixelKind::Gray8);
  for (std::uint32_t unit = 0; unit < 2 * lines_per_side; ++unit) {
    const Side side = unit % 2 == 0 ? Side::Front : Side::Rear;
    ASSERT_EQ(0, std::memcmp(page.bytes.data() + std::size_t{unit} * 1000,
                             ExpectedLine(f, sheet, side, unit / 2).data(), 1000))
        << "unit " << unit;
  }
  Ok(SimpleBlock(0x17));
  EXPECT_EQ(server().Status().duplex_count, 1u);
}

// A YCC window: each side's lines leave in encoded pairs, a pair's halves
// interleaved with the other side's, and the page ends after its last whole pair.
TEST_F(ScanTest, YccWindowsSendEncodedPairsOfLines) {
  struct Case {
    const char* name;
    std::uint8_t compression, detail;
    YccTransfer form;
  } cases[] = {{"Bolt 4:2:2", 4, 1, YccTransfer::Bolt422}, {"R2", 1, 0, YccTransfer::R2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 301 lines at 300 dpi: the odd last line is not sent.
    const std::uint32_t sheet = server().LoadSheets({SheetOfLength(301)}).front();
    WindowSpec spec;
    spec.composition = 5;
    spec.duplex = true;
    spec.lines = 400;
    spec.pixels = 600;
    spec.compression = c.compression;
    spec.compression_detail = c.detail;
    SetWindow(spec);
    WarmUp();
    Ok(SimpleBlock(0x1B));
    const std::size_t pair = YccPairBytes(c.form, spec.pixels);
    const Page page = ReadPage(static_cast<std::uint32_t>(pair * 8));
    ASSERT_EQ(page.bytes.size(), 2 * 150 * pair);
    const LineFormat f = FormatOf(spec, PixelKind::Rgb24);
    std::vector<std::uint8_t> expected(pair);
    for (std::uint32_t unit = 0; unit < 2 * 300; ++unit) {
      const Side side = unit % 2 == 0 ? Side::Front : Side::Rear;
      const std::uint32_t line = unit / 2;
      const std::uint32_t first = line - line % 2;
      EncodeYccPair(c.form, ExpectedLine(f, sheet, side, first).data(), ExpectedLine(f, sheet, side, first + 1).data(),
                    spec.pixels, expected.data());
      ASSERT_EQ(0, std::memcmp(page.bytes.data() + unit * pair / 2, expected.data() + line % 2 * pair / 2, pair / 2))
          << "unit " << unit;
    }
    // Releases the sheet, so that the next case's SCAN is accepted.
    Ok(SimpleBlock(0x17));
  }
}

TEST_F(ScanTest, EveryPixelFormatDeliversTaggedLines) {
  const struct {
    std::uint8_t composition, bits;
    PixelKind kind;
    bool invert;
  } cases[] = {
      {0, 1, PixelKind::Binary, false}, {2, 8, PixelKind::Gray8, true}, {2, 16, PixelKind::Gray16, false},
      {5, 8, PixelKind::Rgb24, false},  {5, 16, PixelKind::Rgb48, false}, {0, 24, PixelKind::Rgb24, false},
  };
  // The last case asks composition 0 with 24 bits and expects Rgb24 lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const std::uint32_t sheet = server().LoadSheets({SheetSpec{}}).front();
    WindowSpec spec;
    spec.composition = c.composition;
    spec.bits = c.bits;
    spec.invert = c.invert;
    spec.x_res = spec.y_res = 600;
    spec.pixels = 1200;
    spec.lines = 40;
    SetWindow(spec);
    WarmUp();
    Ok(SimpleBlock(0x1B));
    const LineFormat f = FormatOf(spec, c.kind);
    const std::uint32_t line_bytes = static_cast<std::uint32_t>(LineBytes(f));
    const Bytes data = Ok(ReadBlock(0x00, 0x0A0D, 40 * line_bytes), 40 * line_bytes);
    for (std::uint32_t line = 0; line < 40; ++line) {
      const Bytes expected = ExpectedLine(f, sheet, Side::Front, line);
      ASSERT_EQ(0, std::memcmp(data.data() + std::size_t{line} * line_bytes, expected.data(), line_bytes));
    }
    // The tag is decoded from the uninverted expectation, so this check holds whether or not the
    // case inverts.
    LineFormat plain = f;
    plain.invert = false;
    const Bytes uninverted = ExpectedLine(plain, sheet, Side::Front, 39);
    EXPECT_EQ(DecodeLineTag(plain, uninverted.data(), uninverted.size())->line, 39u);
    Ok(SimpleBlock(0x17));
  }
}

// Each bad window comes back as an invalid field (0x2600). A descriptor that claims too few bytes
// comes back as a length error (0x1A00) instead.
TEST_F(ScanTest, WindowsTheDeviceCannotScanAreRefused) {
  const struct {
    const char* what;
    WindowSpec spec;
  } cases[] = {
      {"700 dpi", [] { WindowSpec s; s.x_res = 700; return s; }()},
      {"12-bit grey", [] { WindowSpec s; s.bits = 12; return s; }()},
      {"wider than the scan area", [] { WindowSpec s; s.left = 2000; s.width = 2580 * 4; return s; }()},
      {"duplex on the flatbed", [] { WindowSpec s; s.feeder = false; s.duplex = true; return s; }()},
      {"composition 9", [] { WindowSpec s; s.composition = 9; return s; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes data = WindowData(c.spec);
    EXPECT_EQ(Asc(Fails(SetWindowBlock(79), 0, data)), 0x2600);
  }
  Bytes cut = WindowData(WindowSpec{});
  cut[7] = 20;  // descriptor length too short
  EXPECT_EQ(Asc(Fails(SetWindowBlock(79), 0, cut)), 0x1A00);
}

// These lines can be read as soon as the window is set, with no warm-up and no SCAN. The first 800
// bytes are the front's first line, and the last 800 bytes are the rear's last line.
TEST_F(ScanTest, BackgroundLinesComeWithTheWindowFrontThenRear) {
  WindowSpec spec;
  spec.duplex = true;
  spec.background_lines = 10;
  spec.pixels = 800;
  SetWindow(spec);
  const std::uint32_t side_bytes = 10 * 800;
  const Bytes raster = Ok(ReadBlock(0x9B, 0x0A0D, 2 * side_bytes), 2 * side_bytes);
  const LineFormat f = FormatOf(spec, PixelKind::Gray8);
  EXPECT_EQ(Bytes(raster.begin(), raster.begin() + 800), BackgroundLine(f, Side::Front));
  EXPECT_EQ(Bytes(raster.end() - 800, raster.end()), BackgroundLine(f, Side::Rear));
  // Asking for just one side's worth of lines fails, so the read has to cover both sides.
  EXPECT_EQ(Asc(Fails(ReadBlock(0x9B, 0x0A0D, side_bytes), side_bytes)), 0x1A00);
}

TEST_F(ScanTest, FeederAndFlatbedSources) {
  // Byte 0 of the media check is 0x20 with the feeder empty and 0x21 once sheets are loaded.
  const auto media = [&] { return Ok(MediaCheckBlock(), 1).at(0); };
  EXPECT_EQ(media(), 0x20);  // empty feeder, ready
  server().LoadSheets({SheetSpec{}, SheetSpec{}});
  EXPECT_EQ(media(), 0x21);

  // The flatbed scans its document without touching the feeder.
  const std::uint32_t doc = server().SetFlatbed(SheetSpec{});
  WindowSpec spec;
  spec.feeder = false;
  spec.lines = 10;
  SetWindow(spec);
  WarmUp();
  Ok(SimpleBlock(0x1B));
  const Bytes data = Ok(ReadBlock(0x00, 0x0A0D, 10 * spec.pixels), 10 * spec.pixels);
  // Only the pixel count is set; every other field keeps LineFormat's default, which is enough to
  // reach the sheet tag.
  LineFormat f;
  f.pixels = spec.pixels;
  EXPECT_EQ(DecodeLineTag(f, data.data(), spec.pixels)->sheet, doc);
  Ok(SimpleBlock(0x17));
  EXPECT_EQ(server().Status().flatbed_count, 1u);
  // The two feeder sheets are still there, since the flatbed scan never drew from the feeder.
  EXPECT_EQ(server().Status().feeder_sheets, 2u);

  // SCAN without releasing the sheet before is refused.
  Ok(SimpleBlock(0x1B));
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x1B))), 0x2C02);
}

}  // namespace
}  // namespace pw::simscanner::testing
