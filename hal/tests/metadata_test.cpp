// One read's metadata document into a raster-block descriptor: the texts, the numbers, a missing element, and reads sharing a block.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "copy_meta.h"
#include "hal/results.h"
#include "recording_log.h"
#include "scanner_fixture.h"
#include "support/log/log_holder.h"

namespace pw::hal::testing {
namespace {

// One parser row: the parse function, the text given to it and the value it must return.
struct TextCase {
  std::int32_t (*parse)(std::u16string_view);
  const char16_t* text;
  std::int32_t value;
};

// Each parser maps its known texts to 0, 1 and 2 in table order and any other text to -1, and case
// matters ("none" and "front" give -1). ParseInterleave alone answers 2 for an empty text, the
// same as for "Plane".
TEST(MetadataTexts, EachTextHasItsValueAndAnyOtherIsUnknown) {
  const TextCase cases[] = {
      {ParseCompression, u"None", 0},         {ParseCompression, u"JPG", 1},       {ParseCompression, u"Group4", 2},
      {ParseCompression, u"none", -1},        {ParsePixels, u"RGB", 0},            {ParsePixels, u"BGR", 1},
      {ParsePixels, u"SingleChannel", 2},     {ParsePixels, u"", -1},              {ParseInterleave, u"Pixel", 0},
      {ParseInterleave, u"Line", 1},          {ParseInterleave, u"Plane", 2},      {ParseInterleave, u"", 2},
      {ParseLineOrder, u"TopDown", 0},        {ParseLineOrder, u"BottomUp", 1},    {ParseLineOrder, u"Up", -1},
      {ParsePixelOrder, u"LeftRight", 0},     {ParsePixelOrder, u"RightLeft", 1},  {ParsePixelOrder, u"Left", -1},
      {ParsePixelGender, u"BlackIsZero", 0},  {ParsePixelGender, u"WhiteIsZero", 1}, {ParsePixelGender, u"Zero", -1},
      {ParseBitOrder, u"MSBFirst", 0},        {ParseBitOrder, u"LSBFirst", 1},     {ParseBitOrder, u"MSB", -1},
      {ParseSide, u"Front", 0},               {ParseSide, u"Back", 1},             {ParseSide, u"Both", 2},
      {ParseSide, u"front", -1},
  };
  // The row index is streamed so that a failure names its row.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].parse(cases[i].text), cases[i].value) << i;
}

// Fixture with error-level logging into a RecordingHolder, plus a fresh scanner and a new
// raster-block descriptor for each test.
class MetadataTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    support::LookupFeatureFlag("CKELHALScannerBase Interface")->store(support::kLogError);
    support::ModuleLogHolder().Set(log_.log);
    scanner_ = MakeScanner();
    ASSERT_EQ(descriptor_.CreateInstance(vbuffer::kClsidRasterBlockDescriptor), com::S_OK);
  }
  void TearDown() override {
    support::ModuleLogHolder().Set(nullptr);
    ScannerTest::TearDown();
  }
  // Parses the document into an XML store, moves to its root and copies it into descriptor_.
  // first_in_block and the duplex out value go straight to CopyMetaToRasterBlock, and a failing
  // setup step is reported but does not stop the copy.
  bool Copy(const std::u16string& document, bool first_in_block, bool& duplex) {
    support::MSXML6StoreSTL store;
    EXPECT_TRUE(store.Initialize());
    EXPECT_TRUE(store.ParseXML(document.c_str()));
    EXPECT_TRUE(store.SeekRootNode());
    return CopyMetaToRasterBlock(*scanner_, store, descriptor_.Get(), first_in_block, duplex);
  }
  // Calls one descriptor getter through a member pointer. The preset -99 shows through if the
  // getter succeeds without writing.
  std::int32_t Get(HRESULT (vbuffer::IRasterBlockDescriptor::*get)(com::LONG*)) {
    com::LONG value = -99;
    EXPECT_EQ((descriptor_.Get()->*get)(&value), com::S_OK);
    return value;
  }
  // Counts exact whole lines, unlike a substring search.
  std::size_t LogCount(const std::string& text) const {
    const auto texts = log_.log->Texts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }

  support::testing::RecordingHolder log_;
  std::unique_ptr<CKELHALScanner> scanner_;
  com::ComPtr<vbuffer::IRasterBlockDescriptor> descriptor_;
};

TEST_F(MetadataTest, ADocumentFillsTheDescriptorAndLaterReadsOfABlockAddTheirLines) {
  Meta meta;
  meta.side = u"Back";
  meta.scan_mode = u"Duplex";
  meta.line_offset = 40;
  meta.lines = 10;
  meta.lines_per_side = 12;
  bool duplex = false;
  // On the first read of a block every field is written, and the Duplex scan mode sets duplex.
  ASSERT_TRUE(Copy(meta.Document(), true, duplex));
  EXPECT_TRUE(duplex);
  using D = vbuffer::IRasterBlockDescriptor;
  EXPECT_EQ(Get(&D::get_Compression), 0);
  EXPECT_EQ(Get(&D::get_Pixels), 2);
  // 1 is the value ParseSide gives for "Back".
  EXPECT_EQ(Get(&D::get_Side), 1);
  EXPECT_EQ(Get(&D::get_BytesPerLine), 100);
  EXPECT_EQ(Get(&D::get_Width), 800);
  EXPECT_EQ(Get(&D::get_Length), 3300);
  EXPECT_EQ(Get(&D::get_XResolution), 300);
  EXPECT_EQ(Get(&D::get_LinesPerSide), 12);
  EXPECT_EQ(Get(&D::get_SideOrder), 0);  // absent
  EXPECT_EQ(Get(&D::get_LineOffset), 40);
  EXPECT_EQ(Get(&D::get_NumberOfLines), 10);
  // The next read into the same block: its lines add up, the block's offset stays.
  meta.scan_mode = u"Simplex";
  meta.line_offset = 50;
  meta.lines = 7;
  // With first_in_block false the offset stays at 40 and the line counts add up, 10 + 7 = 17.
  // duplex is rewritten from this read's Simplex mode.
  ASSERT_TRUE(Copy(meta.Document(), false, duplex));
  EXPECT_FALSE(duplex);
  EXPECT_EQ(Get(&D::get_LineOffset), 40);
  EXPECT_EQ(Get(&D::get_NumberOfLines), 17);
}

TEST_F(MetadataTest, AMissingTextElementFailsWithItsName) {
  const std::u16string full = Meta().Document();
  // ScanMode's absence is reported under the name Side.
  const std::pair<const char16_t*, const char*> elements[] = {
      {u"Compression", "Compression"}, {u"Pixels", "Pixels"},       {u"Interleave", "Interleave"},
      {u"LineOrder", "LineOrder"},     {u"PixelOrder", "PixelOrder"}, {u"PixelGender", "PixelGender"},
      {u"BitOrder", "BitOrder"},       {u"Side", "Side"},           {u"ScanMode", "Side"},
  };
  for (const auto& [element, logged] : elements) {
    // Each pass cuts one element, tags and content, out of the full document, from its opening tag
    // to the end of its first closing tag.
    const std::u16string open = u"<" + std::u16string(element) + u">";
    const std::u16string close = u"</" + std::u16string(element) + u">";
    const std::size_t start = full.find(open);
    ASSERT_NE(start, std::u16string::npos);
    const std::u16string document = full.substr(0, start) + full.substr(full.find(close) + close.size());
    // A fresh log for each pass replaces the fixture's, so the comparison below sees only this
    // copy's lines.
    support::testing::RecordingHolder lines;
    support::ModuleLogHolder().Set(lines.log);
    bool duplex = false;
    EXPECT_FALSE(Copy(document, true, duplex)) << logged;
    // Exactly one line, naming the element as it is logged.
    EXPECT_EQ(lines.log->Texts(), std::vector<std::string>{std::string("CopyMetaToRasterBlock failed to read ") + logged});
  }
}

TEST_F(MetadataTest, AReadWhoseMetadataDoesNotParseFailsAndStillWritesTheRecord) {
  ConnectAndLock(*scanner_);
  Lld().reads.push_back(GoodRead(1000, 6, u"<Result><Format>"));
  ClientBuffers buffers = MakeClientBuffers(4096, 1);
  EXPECT_EQ(scanner_->raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6), com::E_FAIL);
  EXPECT_EQ(LogCount("raw_Read failed to parse LLD meta data"), 1u);
  // The record is there, with an Operation document that holds no read.
  void* view = nullptr;
  ASSERT_EQ(buffers.meta->MapView(0, 40, &view), com::S_OK);
  // These are the first five 8-byte words of the record. Word 0 is 40, the offset where the text
  // starts, and word 4 is the side layout, 2 here as for the over-reported read in read_test.
  std::uint64_t header[5] = {};
  std::memcpy(header, view, sizeof(header));
  buffers.meta->UnmapView(view);
  EXPECT_EQ(header[0], 40u);
  EXPECT_EQ(header[4], 2u);
}

}  // namespace
}  // namespace pw::hal::testing
