// Transfer size (with its registry value), line and pixel alignment, duplex block and format.
#include <gtest/gtest.h>

#include <optional>

#include "model/scanner_family.h"
#include "model_fixture.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"

namespace pw::engine {
namespace {

using testing::InquiryCache;
using testing::TestPW5150;

void WriteTransferSize(std::optional<std::uint32_t> value) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, kTransferSizeKey), win::ERROR_SUCCESS);
  if (value) {
    ASSERT_EQ(key.SetDword(kTransferSizeValue, *value), win::ERROR_SUCCESS);
  }
}

ScanParameter Colour(std::uint16_t pixels, std::uint8_t bits, std::uint8_t method = 0) {
  ScanParameter p{};
  p.ScanMode = 4;
  p.BitPerPixel = bits;
  p.PixelNum = pixels;
  p.ScanMethod = method;
  p.XRes = p.YRes = 300;
  return p;
}

TEST(TransferSizeTest, FamilySizeScaledByDepth) {
  TestPW5150 model;
  EXPECT_EQ(model.registry_transfer_size(), 0u);
  struct Case {
    std::uint8_t mode, bits;
    std::uint32_t expected;
  } cases[] = {
      {4, 24, 0x300000}, {4, 48, 0x600000}, {2, 8, 0x100000}, {0, 1, 0x300000 / 24},
      {8, 24, 0x300000},  // JPEG: the size as it is
  };
  for (const Case& c : cases) {
    ScanParameter p = Colour(2550, c.bits);
    p.ScanMode = c.mode;
    model.SetParameters(p, p);
    EXPECT_EQ(model.GetTransferSize(), c.expected) << int{c.mode} << "/" << int{c.bits};
  }
}

TEST(TransferSizeTest, ContinuousFeederReadsAtMostOneInch) {
  TestPW5150 model;
  ScanParameter p = Colour(5100, 24, 1);
  p.ExtScanParam = 0x2000;
  p.EnableBatchScan = 1;
  p.YRes = 100;
  model.SetParameters(p, p);
  EXPECT_EQ(model.GetTransferSize(), 5100u * 3 * 100);
  p.YRes = 600;  // an inch is more than the transfer size
  model.SetParameters(p, p);
  EXPECT_EQ(model.GetTransferSize(), 0x300000u);
  p.EnableBatchScan = 0;  // not continuous: the depth rule
  p.YRes = 100;
  model.SetParameters(p, p);
  EXPECT_EQ(model.GetTransferSize(), 0x300000u);
}

TEST(TransferSizeTest, RegistryValueZeroKeepsFamilySize) {
  WriteTransferSize(0);
  TestPW5150 model;
  const ScanParameter p = Colour(2550, 24);
  model.SetParameters(p, p);
  EXPECT_EQ(model.GetTransferSize(), 0x300000u);
}

TEST(TransferSizeTest, RegistryValueIsClampedToOneLineAndUpperBound) {
  struct Case {
    std::uint32_t registry;
    std::uint8_t bits;
    std::uint32_t expected;
  } cases[] = {
      {0x100000, 24, 0x100000},                 // taken as it is
      {1, 24, 2550u * 3},                       // at least one line
      {1, 48, 2550u * 6 * 2},                   // one 48-bit line, doubled by the depth rule
      {1, 8, 2550u},                            // one 8-bit line after the depth rule
      {0xFFFFFFFF, 24, kMaxRegistryTransferSize},  // no overflow in the depth rule
      {0xFFFFFFFF, 48, 2 * kMaxRegistryTransferSize},
  };
  for (const Case& c : cases) {
    WriteTransferSize(c.registry);
    TestPW5150 model;
    EXPECT_EQ(model.registry_transfer_size(), c.registry);
    ScanParameter p = Colour(2550, c.bits);
    if (c.bits == 8) p.ScanMode = 2;
    model.SetParameters(p, p);
    EXPECT_EQ(model.GetTransferSize(), c.expected) << c.registry << "/" << int{c.bits};
    EXPECT_LE(model.GetTransferSize(), 0xFFFFFFu);  // fits a READ(10) transfer length
  }
}

TEST(AlignmentTest, LineAlignmentAndDuplexBlockFollowInquiryWord142) {
  InquiryCache inquiry;
  TestPW5150 model;
  struct Case {
    std::uint16_t word;
    std::uint8_t method, mode;
    std::uint32_t line_alignment, demux_block;
  } cases[] = {
      {0, 4, 4, 4, 1},   // word 0: 4 lines, block 1
      {1, 4, 4, 1, 1},   // the simulated scanner: one line per side
      {6, 4, 2, 2, 6},   // gcd(6, 4)
      {8, 4, 0, 4, 8},
      {8, 1, 4, 4, 8},   // not duplex: 4
      {3, 4, 6, 1, 1},   // YCC: gcd with 2, block gcd(3, 2)
      {0, 0, 12, 2, 1},
      {8, 4, 7, 4, 8},   // JPEG duplex keeps 4
  };
  for (const Case& c : cases) {
    inquiry.SetWord(142, c.word);
    ScanParameter p{};
    p.ScanMethod = c.method;
    p.ScanMode = c.mode;
    model.SetParameters(p, p);
    EXPECT_EQ(model.GetLineAlignment(), c.line_alignment) << c.word << "/" << int{c.method} << "/" << int{c.mode};
    bool interleaved = false;
    std::uint32_t block = 0;
    model.GetDeMuxBlock(&interleaved, &block);
    EXPECT_TRUE(interleaved);
    EXPECT_EQ(block, c.demux_block) << c.word << "/" << int{c.mode};
  }
}

TEST(AlignmentTest, DuplexFormatAndPixelAlignment) {
  InquiryCache inquiry;
  for (std::size_t i = 54; i <= 59; ++i) inquiry.bytes[i] = static_cast<std::uint8_t>(i - 50);  // 4..9
  inquiry.bytes[64] = 6;  // error diffusion pattern
  TestPW5150 model;
  struct Case {
    std::uint8_t mode, bits, pattern;
    std::uint32_t expected;
  } cases[] = {
      {0, 1, 0, 7},   // byte 57
      {1, 1, 2, 8},   // halftone: byte 58
      {1, 1, 6, 9},   // diffusion: byte 59
      {2, 4, 0, 6},   // byte 56
      {2, 8, 0, 5},   // byte 55
      {3, 24, 0, 4},  // byte 54
      {4, 24, 0, 4},
      {6, 24, 0, 2},
      {9, 24, 0, 1},
  };
  for (const Case& c : cases) {
    ScanParameter p{};
    p.ScanMode = c.mode;
    p.BitPerPixel = c.bits;
    p.HTPatternNo = c.pattern;
    EXPECT_EQ(model.GetPixelAlignment(p), c.expected) << int{c.mode};
    EXPECT_EQ(model.GetDuplexFormat(p), c.mode >= 7 && c.mode <= 11 ? 5 : 3);
  }
  inquiry.bytes[57] = 0;  // a device without a multiple puts no constraint
  ScanParameter lineart{};
  EXPECT_EQ(model.GetPixelAlignment(lineart), 1u);
}

}  // namespace
}  // namespace pw::engine
