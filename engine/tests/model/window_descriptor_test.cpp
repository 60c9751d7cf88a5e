// SET WINDOW descriptors of a few windows against their bytes, and the rules that depend on the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model_fixture.h"

namespace pw::engine {
namespace {

using testing::InquiryCache;
using testing::TestPW5150;

// Each byte is written as two uppercase hex digits: the 4-byte buffer holds both digits plus the
// terminator. A space follows most bytes, and a '|' follows every eighth one, so a failing
// comparison shows which 8-byte group differs.
std::string Hex(const WindowDescriptor& d) {
  std::string out;
  char byte[4];
  for (std::size_t i = 0; i < d.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02X", d[i]);
    out += byte;
    out += (i % 8 == 7) ? '|' : ' ';
  }
  return out;
}

// The listed bytes are copied in order into a zero-initialised descriptor, so any byte past the
// end of the list stays 0. The list must be no longer than the descriptor.
WindowDescriptor Bytes(std::initializer_list<std::uint8_t> bytes) {
  WindowDescriptor d{};
  std::size_t i = 0;
  for (std::uint8_t b : bytes) d[i++] = b;
  return d;
}

// Feeder duplex colour at 600 dpi.
ScanParameter DuplexColour() {
  ScanParameter p{};
  p.Left = 100;
  p.Top = 50;
  p.Width = 2550;
  p.Length = 3300;
  p.PixelNum = 5100;
  p.LineNum = 6600;
  p.ScanMode = 4;
  p.ScanMethod = 4;
  p.BitPerPixel = 24;
  p.XRes = p.YRes = 600;
  p.byPagesThisJob = 3;
  p.EnableBatchScan = 1;
  p.wPaperLength = 3300;
  return p;
}

// Flatbed halftone with geometry in 1/600 inch and most flag bits set.
ScanParameter FlatbedHalftone() {
  ScanParameter p{};
  p.Width = 2550;
  p.Length = 3508;
  p.PixelNum = 2552;
  p.LineNum = 2339;
  p.ScanMode = 1;
  p.ScanMethod = 0;
  p.BitPerPixel = 1;
  p.HTPatternNo = 3;
  p.Invert = 1;
  p.ColorFilter = 2;
  p.XRes = 300;
  p.YRes = 200;
  p.ExtScanParam = 0x00DA;      // bits 1, 3, 4, 6, 7
  p.ExtScanParam2 = 0x34400000;  // bits 22, 26, 28, 29
  p.UltraSonicIntension = 7;
  p.IntelligentMultiFeedStyle = 5;
  p.byBackgroundLines = 4;
  p.byPagesThisJob = 3;
  return p;
}

// Rear-side colour JPEG of unknown length, continuous.
ScanParameter RearJpeg() {
  ScanParameter p{};
  p.Left = 10;
  p.Width = 1700;
  p.Length = 2200;
  p.PixelNum = 1700;
  // With both halves all ones, the 32-bit line count is 0xFFFFFFFF. LineCountDoublingSaturates
  // shows that this value passes through unchanged as an unknown length.
  p.LineNum = 0xFFFF;
  p.HiWordLineNum = 0xFFFF;
  p.ScanMode = 8;
  p.ScanMethod = 5;
  p.BitPerPixel = 24;
  p.ColorFilter = 1;
  p.XRes = p.YRes = 200;
  p.ExtScanParam = 0x2409;       // bits 0, 3, 10, 13
  p.ExtScanParam2 = 0x2C000000;  // bits 26, 27, 29
  p.CompressionArgument = 80;
  p.EnableBatchScan = 1;
  return p;
}

// Every golden descriptor is compared in full, byte for byte, so a change anywhere in the layout
// fails here.
TEST(WindowDescriptorTest, GoldenWindows) {
  const TestPW5150 model;
  struct Case {
    const char* name;
    ScanParameter p;
    WindowDescriptor expected;
  } cases[] = {
      {"duplex colour", DuplexColour(),
       Bytes({0x00, 0x00, 0x02, 0x58, 0x02, 0x58, 0x00, 0x00, 0x01, 0x90, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00,
              0x27, 0xD8, 0x00, 0x00, 0x33, 0x90, 0x80, 0x80, 0x80, 0x05, 0x08, 0x00, 0x00, 0x03, 0x00, 0x00,
              0x00, 0x00, 0x0C, 0xE4, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x1D, 0xE0, 0xFF, 0x00, 0x3B, 0xC4, 0x33,
              0x90, 0x10, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x90, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {"flatbed halftone", FlatbedHalftone(),
       Bytes({0x00, 0x00, 0x01, 0x2C, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x04, 0xFB, 0x00, 0x00, 0x06, 0xDA, 0x80, 0x80, 0x80, 0x01, 0x01, 0x00, 0x02, 0x83, 0x00, 0x00,
              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0xFF, 0x1D, 0x50, 0xFF, 0x00, 0x01, 0x3F, 0x09,
              0x23, 0x10, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x02, 0x00, 0x00, 0x00, 0x04, 0x03, 0x1A,
              0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61})},
      {"rear JPEG", RearJpeg(),
       Bytes({0x00, 0x00, 0x00, 0xC8, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x1A, 0x90, 0x00, 0x00, 0x22, 0x60, 0x80, 0x80, 0x80, 0x05, 0x08, 0x00, 0x00, 0x03, 0x00, 0x00,
              0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x1D, 0xE0, 0xFF, 0x00, 0x13, 0xEC, 0xFF,
              0xFF, 0x10, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0xCC, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,
              0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0xC0})},
  };
  for (const Case& c : cases) {
    WindowDescriptor d;
    // Filling with 0xEE first means that any byte GetWindowDescriptor leaves unwritten shows up as
    // EE against the expected bytes. This proves that the zeros in the golden windows are actually
    // written.
    d.fill(0xEE);
    model.GetWindowDescriptor(d, c.p);
    // Comparing the hex strings rather than the arrays makes a failure print readable, grouped
    // bytes.
    EXPECT_EQ(Hex(d), Hex(c.expected)) << c.name;
  }
}

// SetParameters takes two parameter sets, and BuildWindowDescriptor must use the second one: the
// built descriptor equals GetWindowDescriptor on the device set, not on the flatbed halftone set
// passed first.
TEST(WindowDescriptorTest, BuildUsesTheDeviceParameters) {
  TestPW5150 model;
  const ScanParameter device = DuplexColour();
  model.SetParameters(FlatbedHalftone(), device);
  WindowDescriptor built{}, direct{};
  model.BuildWindowDescriptor(built);
  model.GetWindowDescriptor(direct, device);
  EXPECT_EQ(built, direct);
}

// The count is split across LineNum (low 16 bits) and HiWordLineNum (high 16 bits). Methods 4 and
// 13 double it: 0x7FFFFFFE gives 0xFFFFFFFC. Doubling 0x80000001 would overflow, so it stops at
// 0xFFFFFFFE, which keeps 0xFFFFFFFF free for an unknown length. Method 1 leaves the count as it
// is.
TEST(WindowDescriptorTest, LineCountDoublingSaturates) {
  const TestPW5150 model;
  struct Case {
    std::uint32_t lines;
    std::uint8_t method;
    std::uint32_t expected;
  } cases[] = {
      {0x7FFFFFFE, 4, 0xFFFFFFFC},
      {0x7FFFFFFF, 4, 0xFFFFFFFE},
      {0x80000001, 13, 0xFFFFFFFE},
      {0xFFFFFFFF, 4, 0xFFFFFFFF},  // unknown length stays unknown
      {0x00012345, 1, 0x00012345},
  };
  for (const Case& c : cases) {
    ScanParameter p{};
    p.ScanMethod = c.method;
    p.LineNum = static_cast<std::uint16_t>(c.lines);
    p.HiWordLineNum = static_cast<std::uint16_t>(c.lines >> 16);
    WindowDescriptor d{};
    model.GetWindowDescriptor(d, p);
    // Only bits 8–15 (byte 47), 0–7 (byte 48) and 16–23 (byte 60) of the resulting count are
    // checked.
    EXPECT_EQ(d[47], static_cast<std::uint8_t>(c.expected >> 8)) << c.lines;
    EXPECT_EQ(d[48], static_cast<std::uint8_t>(c.expected)) << c.lines;
    EXPECT_EQ(d[60], static_cast<std::uint8_t>(c.expected >> 16)) << c.lines;
  }
}

// With INQUIRY byte 91 at 8, bit 0x10 of byte 49 follows SetSpeedFlag. With 0x80 the bit stays set
// even though the flag is cleared.
TEST(WindowDescriptorTest, SpeedBitFollowsSpeedFlagWhenInquiryByte91Is8) {
  InquiryCache inquiry;
  TestPW5150 model;
  WindowDescriptor d{};
  ScanParameter p = DuplexColour();
  inquiry.bytes[91] = 8;
  model.GetWindowDescriptor(d, p);
  EXPECT_EQ(d[49], 0x00);  // the family's speed flag is 0
  model.SetSpeedFlag(true);
  model.GetWindowDescriptor(d, p);
  EXPECT_EQ(d[49], 0x10);
  inquiry.bytes[91] = 0x80;  // otherwise always set
  model.SetSpeedFlag(false);
  p.ScanMethod = 3;
  model.GetWindowDescriptor(d, p);
  EXPECT_EQ(d[49], 0x90);
  // With scan method 3, bytes 53–54 read 200 and bytes 55–56 read 400, both big-endian.
  EXPECT_EQ(d[53], 0x00);
  EXPECT_EQ(d[54], 200);
  EXPECT_EQ(d[55], 0x01);
  EXPECT_EQ(d[56], 0x90);  // 400
}

// Each row fixes one mode, depth and filter and checks the descriptor bytes it produces. A 48-bit
// colour mode reports a depth of 16, which is per channel, while its line still holds 100 × 6 =
// 600 bytes.
TEST(WindowDescriptorTest, CompositionDepthAndFilterByMode) {
  const TestPW5150 model;
  struct Case {
    std::uint8_t mode, bits, filter;
    std::uint8_t composition, depth, byte42, compression, detail;
    std::uint16_t line_size;  // for 100 pixels
  } cases[] = {
      {0, 1, 0, 0, 1, 0x70, 0, 0, 12},   {2, 16, 1, 2, 16, 0x48, 0, 0, 200}, {2, 8, 3, 2, 8, 0x58, 0, 0, 100},
      {3, 24, 0, 0, 24, 0x60, 0, 0, 300}, {4, 48, 0, 5, 16, 0x60, 0, 0, 600}, {6, 24, 0, 5, 8, 0x70, 1, 0, 300},
      {7, 24, 0, 5, 8, 0x60, 2, 1, 300},  {11, 8, 4, 2, 8, 0x70, 2, 4, 100},  {12, 24, 0, 5, 8, 0x60, 4, 1, 300},
  };
  for (const Case& c : cases) {
    ScanParameter p{};
    p.ScanMode = c.mode;
    p.BitPerPixel = c.bits;
    p.ColorFilter = c.filter;
    p.PixelNum = 100;
    WindowDescriptor d{};
    model.GetWindowDescriptor(d, p);
    EXPECT_EQ(d[25], c.composition) << int{c.mode};
    EXPECT_EQ(d[26], c.depth) << int{c.mode};
    EXPECT_EQ(d[42], c.byte42) << int{c.mode};
    EXPECT_EQ(d[32], c.compression) << int{c.mode};
    EXPECT_EQ(d[33], c.detail) << int{c.mode};
    // Line size is read big-endian from bytes 45–46. One-bit lineart at 100 pixels gives 12,
    // because the half byte is dropped; 16-bit grey gives 200.
    EXPECT_EQ((d[45] << 8) | d[46], c.line_size) << int{c.mode};
  }
}

}  // namespace
}  // namespace pw::engine
