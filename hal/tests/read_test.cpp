// Read as one table of scripted LLD sessions: blocks, descriptors and the metadata record byte for byte.
#include <cstring>
#include <functional>

#include "hal/meta_buffer_record.h"
#include "hal/results.h"
#include "lld_interface.h"
#include "scanner_fixture.h"

namespace pw::hal::testing {
namespace {

using com::LONG;

// What one raster block must hold after the read: filled bytes, boundary and line count. A line
// count of 0 is not checked.
struct BlockExpectation {
  std::uint64_t filled;
  LONG boundary;
  LONG lines;
};

// One scripted session, in the field order the table uses: the client's block size and count, the
// LLD's reads, the session level passed to raw_Read and its expected result, the blocks and the
// record's side layout. background is what the fake LLD returns as background data, and
// background_calls is how often it must be asked. data_size is how many of those bytes the record
// must hold, and header_value is the raster header value expected.
struct ReadCase {
  const char* name;
  std::int64_t block_size;
  std::int32_t block_count;
  std::vector<ReadAnswer> reads;
  LONG level;
  HRESULT expected;
  std::vector<BlockExpectation> blocks;
  std::uint64_t side_layout;
  std::vector<std::uint8_t> background = {};
  bool background_data_fails = false;
  std::size_t background_calls = 0;
  std::uint64_t data_size = 0;
  LONG header_value = 0;
};

// Lets gtest print a case by its name.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

ReadAnswer Good(std::uint32_t bytes, std::uint32_t boundary, const Meta& meta = {}) {
  return GoodRead(bytes, boundary, meta.Document());
}
ReadAnswer Failed(std::int32_t error) { return FailedRead(error); }
// A good read of `bytes` bytes whose reported size is replaced: for example, 10 bytes reported as
// 5000, more than a 4096-byte block holds.
ReadAnswer OverReported(std::uint32_t bytes, std::size_t reported) {
  ReadAnswer answer = GoodRead(bytes, 1, Meta{}.Document());
  answer.reported_size = reported;
  return answer;
}

// Default metadata with one change applied.
Meta With(std::function<void(Meta&)> change) {
  Meta meta;
  change(meta);
  return meta;
}

const Meta kDuplexFront = With([](Meta& m) { m.scan_mode = u"Duplex"; });
const Meta kDuplexBack = With([](Meta& m) {
  m.scan_mode = u"Duplex";
  m.side = u"Back";
});
const Meta kBoth = With([](Meta& m) {
  m.scan_mode = u"Duplex";
  m.side = u"Both";
});
const Meta kBothPaired = With([](Meta& m) {
  m.scan_mode = u"Duplex";
  m.side = u"Both";
  m.lines_per_side = 4;
  m.side_order = 1;
});
const Meta kNoLineLength = With([](Meta& m) { m.bytes_per_line = 0; });
const Meta kNoStream = With([](Meta& m) { m.image_from_the_stream = 0; });
const Meta kStream = With([](Meta& m) { m.image_from_the_stream = 1; });
const Meta kBack = With([](Meta& m) { m.side = u"Back"; });

// Reads into one block add up. In SimplexReadsShareABlock two 1000-byte reads fill 2000 of 4096
// bytes with 10 + 10 lines and the last read's boundary, 2. In AFullBlockMovesOn the 500-byte read
// does not fit the 50 bytes left of 1050 and opens block two. NoLineLengthUsesWidthTimesDepth
// expects two blocks even though 1000 + 500 is under 1700. A failed read leaves an empty block
// whose boundary is the level, 6.
std::vector<ReadCase> Cases() {
  return {
      {"SimplexReadsShareABlock", 4096, 3, {Good(1000, 1), Good(1000, 2)}, 2, com::S_OK, {{2000, 2, 20}}, 0,
       {}, false, 2},
      {"AFullBlockMovesOn", 1050, 2, {Good(1000, 1), Good(500, 2)}, 2, com::S_OK, {{1000, 1, 10}, {500, 2, 10}}, 0,
       {}, false, 2},
      {"DuplexTakesABlockPerSideAndPutsTheLineLength", 4096, 3, {Good(1000, 1, kDuplexFront), Good(1000, 2, kDuplexBack)},
       2, com::S_OK, {{1000, 1, 10}, {1000, 2, 10}}, 2, {}, false, 2, 0, 100},
      {"BothWithoutLinesPerSideCountsSixteen", 4096, 2, {Good(1000, 1, kBoth), Good(1000, 2, kBoth)}, 2, com::S_OK,
       {{1000, 1, 10}, {1000, 2, 10}}, 2, {}, false, 2},
      {"BothWithLinesPerSideSharesTheBlock", 4096, 2, {Good(1000, 1, kBothPaired), Good(1000, 2, kBothPaired)}, 2,
       com::S_OK, {{2000, 2, 20}}, 2, {}, false, 2},
      {"NoLineLengthUsesWidthTimesDepth", 1700, 2, {Good(1000, 1, kNoLineLength), Good(500, 2, kNoLineLength)}, 2,
       com::S_OK, {{1000, 1, 10}, {500, 2, 10}}, 0, {}, false, 2},
      {"ImageFromTheStreamZeroNeverAsksForBackground", 4096, 1, {Good(1000, 1, kNoStream), Good(1000, 6, kNoStream)},
       6, com::S_OK, {{2000, 6, 20}}, 0, {5, 6, 7}, false, 0},
      {"BackgroundIsFetchedOncePerCall", 4096, 1, {Good(1000, 1, kStream), Good(1000, 6, kStream)}, 6, com::S_OK,
       {{2000, 6, 20}}, 0, {5, 6, 7, 8}, false, 2, 4},
      {"AFailureAfterGoodReadsEndsTheCall", 1050, 3, {Good(1000, 1), Good(1000, 1), Failed(0x8002)}, 6, com::E_FAIL,
       {{1000, 1, 10}, {1000, 1, 10}, {0, 6, 0}}, 0, {}, false, 2},
      {"MoreBytesThanAskedIsAFailedRead", 4096, 1,
       {OverReported(10, 5000)}, 6, com::E_FAIL, {{0, 1, 0}}, 2},
      {"BackgroundDataFailureAfterItsSizeQuery", 4096, 1, {Good(1000, 6)}, 6, com::E_FAIL, {{1000, 6, 10}}, 0,
       {1, 2, 3}, true, 2, 0},
      {"BlocksRunningOutEndTheCallWell", 2000, 1, {Good(1000, 1), Good(1000, 1)}, 6, com::S_OK, {{2000, 1, 20}}, 0,
       {}, false, 2},
      {"SimplexBackSideLayout", 4096, 1, {Good(1000, 2, kBack)}, 2, com::S_OK, {{1000, 2, 10}}, 1, {}, false, 1},
  };
}

// The Operation document the case's reads make, as the store renders it.
std::u16string ExpectedOperation(const ReadCase& c) {
  std::u16string text;
  // The documents of successful reads are joined in order. A failed read adds its result document
  // and ends the list, and an over-reported read ends it with nothing added, so
  // MoreBytesThanAskedIsAFailedRead expects <Operation/>.
  for (const ReadAnswer& read : c.reads) {
    if (!read.ok) {
      text += ResultDocument(read.error, u"Scripted read failure");
      break;
    }
    if (read.reported_size.has_value()) break;
    text += read.metadata;
  }
  // A background data failure is reported after the reads, with error 0x8002.
  if (c.background_data_fails) text += ResultDocument(0x8002, u"Scripted failure");
  return text.empty() ? u"<Operation/>" : u"<Operation>" + text + u"</Operation>";
}

class ReadSessions : public ScannerTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSessions, FillBlocksDescriptorsAndTheRecord) {
  const ReadCase& c = GetParam();
  auto scanner = MakeScanner();
  ConnectAndLock(*scanner);
  ClientBuffers buffers = MakeClientBuffers(c.block_size, c.block_count);
  Lld().reads.assign(c.reads.begin(), c.reads.end());
  Lld().background = c.background;
  Lld().background_data_fails = c.background_data_fails;
  // The calls are cleared after connecting and locking, so the background count below covers
  // raw_Read alone.
  Lld().calls.clear();

  EXPECT_EQ(scanner->raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), c.level), c.expected);
  EXPECT_EQ(Lld().CountOf(LLD_CC_GET_BACKGROUND_DATA), c.background_calls);

  // Blocks: filled sizes, boundaries, line counts and every image byte.
  com::ComPtr<vbuffer::IRasterBlockDescriptor> descriptor;
  ASSERT_EQ(descriptor.QueryFrom(buffers.blocks.Get()), com::S_OK);
  ASSERT_EQ(buffers.blocks->FirstBlock(), com::S_OK);
  for (std::size_t index = 0; index < c.blocks.size(); ++index) {
    SCOPED_TRACE(index);
    if (index > 0) {
      ASSERT_EQ(buffers.blocks->NextBlock(), com::S_OK);
    }
    std::uint64_t filled = 0;
    LONG boundary = 0;
    LONG lines = 0;
    buffers.blocks->GetFilledSize(&filled);
    buffers.blocks->GetBoundary(&boundary);
    descriptor->get_NumberOfLines(&lines);
    EXPECT_EQ(filled, c.blocks[index].filled);
    EXPECT_EQ(boundary, c.blocks[index].boundary);
    if (c.blocks[index].lines != 0) {
      EXPECT_EQ(lines, c.blocks[index].lines);
    }
    void* view = nullptr;
    ASSERT_EQ(buffers.blocks->MapBlock(0, filled, &view), com::S_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(view);
    // Each read's bytes run from its seed (1) upwards.
    std::uint64_t at = 0;
    while (at < filled) {
      // Each run is as long as the case's first read, so a 2000-byte block from two 1000-byte
      // reads is checked as two runs. The uint8_t cast wraps, so byte 255 of a run holds 0.
      const std::uint64_t run = std::min<std::uint64_t>(filled - at, c.reads[0].bytes);
      for (std::uint64_t i = 0; i < run; ++i) ASSERT_EQ(bytes[at + i], static_cast<std::uint8_t>(1 + i)) << at + i;
      at += run;
    }
  }
  com::ComPtr<vbuffer::IRasterBlockHeader> header;
  ASSERT_EQ(header.QueryFrom(buffers.blocks.Get()), com::S_OK);
  LONG header_value = -1;
  // The value is 100 only in the duplex case that puts the line length, and 0 for the others.
  header->GetHeaderValue(&header_value);
  EXPECT_EQ(header_value, c.header_value);

  // The record, byte for byte.
  const std::u16string operation = ExpectedOperation(c);
  // A 40-byte header comes first, then the UTF-16 text with its terminator, then the background
  // bytes. For <Operation/>, 12 characters, TextSize is 13 * 2 = 26 and DataOffset is 40 + 26 =
  // 66.
  MetaBufferRecord expected{40, (operation.size() + 1) * 2, 40 + (operation.size() + 1) * 2, c.data_size,
                            c.side_layout};
  std::vector<std::uint8_t> image(sizeof(expected) + expected.TextSize + expected.DataSize);
  std::memcpy(image.data(), &expected, sizeof(expected));
  std::memcpy(image.data() + 40, operation.c_str(), expected.TextSize);
  if (c.data_size != 0) std::memcpy(image.data() + expected.DataOffset, c.background.data(), c.data_size);
  void* view = nullptr;
  ASSERT_EQ(buffers.meta->MapView(0, image.size(), &view), com::S_OK);
  MetaBufferRecord written{};
  std::memcpy(&written, view, sizeof(written));
  // The field checks come first so that failures are readable before the byte-for-byte comparison
  // of header, text and data.
  EXPECT_EQ(written.TextSize, expected.TextSize);
  EXPECT_EQ(written.SideLayout, expected.SideLayout);
  EXPECT_EQ(written.DataSize, expected.DataSize);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<std::uint8_t*>(view) + 40)), operation);
  EXPECT_EQ(std::memcmp(view, image.data(), image.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSessions, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Each refusal comes before any LLD read. Unlocked gives NOT_LOCKED, levels 0, 7 and -1 give
// BAD_SESSION_LEVEL, and names looked up in another client buffer space are not found.
TEST_F(ScannerTest, ReadRefusesBeforeCreatingAnything) {
  auto scanner = MakeScanner();
  Connect(*scanner);
  ClientBuffers buffers = MakeClientBuffers(4096, 1);
  EXPECT_EQ(scanner->raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 3), KELHAL_E_NOT_LOCKED);
  com::LONG status = 0;
  ASSERT_EQ(scanner->raw_LockScanner(kClientPid, &status, 10), com::S_OK);
  for (const LONG level : {0, 7, -1}) {
    EXPECT_EQ(scanner->raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), level),
              KELHAL_E_BAD_SESSION_LEVEL);
  }
  EXPECT_EQ(Lld().read_calls, 0u);
  // A name of another client's buffers is not found.
  scanner->SetClientBufferSpace(5);
  EXPECT_EQ(scanner->raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 3), KELHAL_E_VBUFFER_NOT_FOUND);
  EXPECT_EQ(Lld().read_calls, 0u);
}

// With metadata named exactly None, both reads still run at level 4, and the first 40 bytes of the
// meta buffer stay zero.
TEST_F(ScannerTest, MetadataNamedNoneWritesNoRecordAndLevelsFourAndFiveRun) {
  auto scanner = MakeScanner();
  ConnectAndLock(*scanner);
  ClientBuffers buffers = MakeClientBuffers(4096, 2);
  Lld().reads = {Good(100, 2), Good(100, 5)};
  EXPECT_EQ(scanner->raw_Read(buffers.raster_name.Get(), com::Bstr(u"None").Get(), 4), com::S_OK);
  EXPECT_EQ(Lld().read_calls, 2u);
  void* view = nullptr;
  ASSERT_EQ(buffers.meta->MapView(0, 40, &view), com::S_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(view), static_cast<std::uint8_t*>(view) + 40),
            std::vector<std::uint8_t>(40, 0));
  // "none" in another case is a buffer name, and there is none such.
  EXPECT_EQ(scanner->raw_Read(buffers.raster_name.Get(), com::Bstr(u"none").Get(), 4), KELHAL_E_VBUFFER_NOT_FOUND);
}

}  // namespace
}  // namespace pw::hal::testing
