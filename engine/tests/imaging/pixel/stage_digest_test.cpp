// The pixel stages' bytes over large noisy pages, pinned by digest and equal whichever processor features are used.
//
// The digests were taken from the plain per-pixel forms of the stages; a faster
// form must give every byte of them, in both widths. Each case runs twice: with
// no processor features (the plain paths) and with this processor's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/processor_features.h"
#include "../stage_digest.h"
#include "imaging/chain/stage_list.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {
namespace {

using testing::AsBytes;
using testing::DigestCase;
using Bytes = std::vector<std::uint8_t>;

// Every byte value, in runs and in noise, so that clamps, thresholds and edges all fire.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  // Three kinds of content in one buffer: each third 4096-byte stretch is pure noise and the rest
  // is a slow ramp with jitter, both wrapping through every byte value.
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    // A linear congruential step; the seed carries on from byte to byte, so one seed fixes the
    // whole buffer.
    seed = seed * 1664525u + 1013904223u;
    const auto noise = static_cast<std::uint8_t>(seed >> 24);
    // The ramp rises 7 every 97 bytes, plus 0 to 15 of the noise, cut to a byte. At i 200 it is 14
    // plus the jitter, so 14 to 29.
    const auto smooth = static_cast<std::uint8_t>((i / 97) * 7 + (noise & 15));
    // Stretches 0, 3, 6 and so on take the noise. At i 5000 (stretch 1) the byte is smooth; at i
    // 12300 (stretch 3) it is noise.
    bytes[i] = ((i / 4096) % 3 == 0) ? noise : smooth;
  }
  return bytes;
}

// Three blocks through one chain, the page state running on between them.
std::uint64_t RunCase(const DigestCase& c, std::uint32_t features) {
  std::vector<Bytes> inputs;
  // Seeds 7, 8 and 9 make three different blocks of the case's unit size. The chain keeps its page
  // state from one block to the next, so block order is part of the digest.
  for (std::uint32_t n = 0; n < 3; ++n) inputs.push_back(Noise(c.unit_bytes, 7 + n));
  return testing::DigestOfBlocks(c, features, inputs);
}

GrayWeightBlock Weights(double r, double g, double b, std::uint8_t filter) {
  GrayWeightBlock block{};
  // Width 1251 matches the colour and grey cases' unit of 3 * 1251 * 21 bytes: 21 lines of
  // three-byte pixels.
  block.Pixel = 1251;
  block.CofficientR = r;
  block.CofficientG = g;
  block.CofficientB = b;
  block.ColorFilter = filter;
  return block;
}

HalftoneBlock Halftone(std::uint32_t pixel, std::uint8_t index, bool custom) {
  HalftoneBlock block{};
  block.Pixel = pixel;
  block.bTableIndex = index;
  block.blCustomHalftoneTable = custom ? 1 : 0;
  // Multiplying by the odd 37 gives 64 different cell values modulo 256. For example, i 7 gives
  // 259 + 11 = 270, stored as 14.
  for (int i = 0; i < 64; ++i) block.matrix[i / 8][i % 8] = static_cast<std::uint8_t>(i * 37 + 11);
  return block;
}

YccToColorBlock Ycc(std::uint32_t pixel, double kr, double kg, double kb, bool gamma) {
  YccToColorBlock block{};
  block.Pixel = pixel;
  block.fYCCRPart = kr;
  block.fYCCGPart = kg;
  block.fYCCBPart = kb;
  block.blApplyGamma = gamma ? 1 : 0;
  // Each channel gets a table of a different shape, so swapping two channels' tables changes the
  // bytes. At v 128 the tables give 127, 16384 / 255 = 64, and 128 ^ 0x5A = 218.
  for (int v = 0; v < 256; ++v) {
    block.gamma[0][v] = static_cast<std::uint8_t>(255 - v);
    block.gamma[1][v] = static_cast<std::uint8_t>(v * v / 255);
    block.gamma[2][v] = static_cast<std::uint8_t>(v ^ 0x5A);
  }
  return block;
}

ColorToYccBlock ToYcc(std::uint32_t pixel, double kr, double kg, double kb) {
  ColorToYccBlock block{};
  block.Pixel = pixel;
  block.fYCCRPart = kr;
  block.fYCCGPart = kg;
  block.fYCCBPart = kb;
  return block;
}

SoftwareGammaBlock Gamma(std::uint32_t channels, std::uint32_t pixels) {
  SoftwareGammaBlock block{};
  block.channels = channels;
  block.pixels = pixels;
  for (int c = 0; c < 3; ++c) {
    // Each channel's table has its own slope and XOR, cut to a byte. For channel 1 at v 100: 400 ^
    // 85 = 0x1C5, stored as 197.
    for (int v = 0; v < 256; ++v) block.tables[c][v] = static_cast<std::uint8_t>((v * (c + 3)) ^ (c * 85));
  }
  return block;
}

YccToGrayBlock TrueGray(std::uint32_t pixel, bool gamma) {
  YccToGrayBlock block{};
  block.Pixel = pixel;
  block.blApplyGamma = gamma ? 1 : 0;
  // The table runs down from 255 at v 0 to 128 at v 255.
  for (int v = 0; v < 256; ++v) block.gamma[v] = static_cast<std::uint8_t>(255 - v / 2);
  return block;
}

const std::vector<DigestCase>& Cases() {
  // Built once, on first call. Widths are odd and even (1251, 2483, 1001 and 5 beside 1250 and
  // 2480), so both kinds of line end are in the pinned bytes. Each unit is a whole number of
  // lines: 21, 33, 10, 40 or 31.
  static const std::vector<DigestCase> cases = {
      {"colour 48", kStageColor24ToColor48, AsBytes(PixelCountBlock{1251}), 3 * 1251 * 21, 0x66f2ef809c537d6dull},
      {"grey 16", kStageGray8ToGray16, AsBytes(PixelCountBlock{2483}), 2483 * 33, 0x38bacaf192c894a7ull},
      {"grey 8 weighted", kStageColor24ToGray8, AsBytes(Weights(0.299, 0.587, 0.114, 0)), 3 * 1251 * 21, 0x946ae26b66347c8bull},
      {"grey 8 odd weights", kStageColor24ToGray8, AsBytes(Weights(-0.7, 1.9, 3.3, 0)), 3 * 1251 * 21, 0xd13dfa42f9c2393dull},
      {"grey 8 green", kStageColor24ToGray8, AsBytes(Weights(0, 0, 0, 2)), 3 * 1251 * 21, 0xe9b2b8f188ee6b1ull},
      {"grey 16 weighted", kStageColor24ToGray16, AsBytes(Weights(0.2126, 0.7152, 0.0722, 0)), 3 * 1251 * 21, 0x6c21228aaa7b6b8full},
      {"line art", kStageGray8ToLineart, AsBytes(LineartBlock{2483, 128, {}}), 2483 * 33, 0x83ccb0112e58d06full},
      {"line art 0", kStageGray8ToLineart, AsBytes(LineartBlock{2480, 0, {}}), 2480 * 33, 0x9d2b1cacfaa578eeull},
      {"halftone odd width", kStageGray8ToHalftone, AsBytes(Halftone(2483, 3, false)), 2483 * 33, 0x1811c66477c74132ull},
      {"halftone custom", kStageGray8ToHalftone, AsBytes(Halftone(2480, 0, true)), 2480 * 33, 0x4729e380627e8b9cull},
      {"halftone 7", kStageGray8ToHalftone, AsBytes(Halftone(1001, 7, false)), 1001 * 40, 0xc72922a20d8e8a7dull},
      {"error diffusion", kStageErrorDiffusion, AsBytes(PixelCountBlock{2483}), 2483 * 33, 0x747fafd877dc967ull},
      {"error diffusion narrow", kStageErrorDiffusion, AsBytes(PixelCountBlock{5}), 5 * 31, 0xd55c05cc5e7d18abull},
      {"R2 YCC", kStageR2YccToColor24, AsBytes(Ycc(1251, 0.299, 0.587, 0.114, false)), 3 * 1251 * 10, 0xc76603ce9bd4d70cull},
      {"R2 YCC gamma", kStageR2YccToColor24, AsBytes(Ycc(1250, 0.2126, 0.7152, 0.0722, true)), 3 * 1250 * 10, 0xcdccf08c27a620adull},
      {"R2 YCC odd weights", kStageR2YccToColor24, AsBytes(Ycc(1250, 1.7, -0.4, 3.9, false)), 3 * 1250 * 10, 0xef9391620a9ea20dull},
      {"to R2 YCC", kStageColor24ToR2Ycc, AsBytes(ToYcc(1251, 0.299, 0.587, 0.114)), 6 * 1251 * 10, 0xbfd0bef91557cee6ull},
      {"to R2 YCC quarters", kStageColor24ToR2Ycc, AsBytes(ToYcc(1250, 0.25, 0.5, 0.25)), 6 * 1250 * 10, 0x909e7a658f747919ull},
      {"to R2 YCC odd weights", kStageColor24ToR2Ycc, AsBytes(ToYcc(1250, 0.9999, -0.3, 2.5)), 6 * 1250 * 10, 0xe9708a5c6acca490ull},
      {"colour pack", kStageQb316ColorPack, AsBytes(PixelCountBlock{1251}), 3 * 1251 * 21, 0xf3428d8192601ac2ull},
      {"colour unpack", kStageBackgroundColorUnpack, AsBytes(PixelCountBlock{1251}), 3 * 1251 * 21, 0x5c6c75216f0d603aull},
      {"gamma 1", kStageSoftwareGamma, AsBytes(Gamma(1, 2483)), 2483 * 33, 0xf6e5fa33ad9c809ull},
      {"gamma 2", kStageSoftwareGamma, AsBytes(Gamma(2, 1251)), 2 * 1251 * 33, 0x3d777685c4a20f08ull},
      {"gamma 3", kStageSoftwareGamma, AsBytes(Gamma(3, 1251)), 3 * 1251 * 21, 0x58c8af9105eab3caull},
      {"Bolt YCC", kStageBoltYcc422ToC24, AsBytes(Ycc(1251, 0.299, 0.587, 0.114, true)), 4 * 1251 * 10, 0x2ecc4b55353c593bull},
      {"Bolt YCC odd weights", kStageBoltYcc422ToC24, AsBytes(Ycc(1251, 1.7, -0.4, 3.9, false)), 4 * 1251 * 10, 0x1fbcfc953bc745eaull},
      {"Bolt true grey", kStageBoltYcc422ToTrueGray, AsBytes(TrueGray(1251, true)), 4 * 1251 * 10, 0x3602181d64d7d6e5ull},
  };
  return cases;
}

TEST(StageDigest, EveryStageGivesItsPinnedBytesWithAndWithoutProcessorFeatures) {
  // Each case runs three ways: with no features, with every feature but AVX2, and with all
  // features. The plain run must give the pinned digest, and the other two must give the plain
  // run's digest.
  testing::ExpectPinnedDigests(Cases(), RunCase);
}

// Soft content, where almost every pixel takes the diffused error: a slow
// gradient with mild noise, in blocks of uneven line counts.
TEST(StageDigest, ErrorDiffusionOverSoftContentKeepsItsPinnedBytes) {
  constexpr std::uint32_t kPixel = 2483;
  const auto run = [&](const DigestCase& c, std::uint32_t features) {
    std::vector<Bytes> inputs;
    std::uint32_t seed = 5;
    std::uint32_t line = 0;
    // The six blocks hold 133 lines in all, with uneven counts including a single line. `line`
    // keeps counting across blocks, so the gradient goes on over block edges.
    for (std::uint32_t lines : {3u, 64u, 17u, 8u, 1u, 40u}) {
      Bytes block(std::size_t{lines} * kPixel);
      for (std::uint32_t l = 0; l < lines; ++l, ++line) {
        for (std::uint32_t x = 0; x < kPixel; ++x) {
          // One seed runs over the whole page, so every block's noise depends on the blocks before
          // it.
          seed = seed * 1664525u + 1013904223u;
          block[std::size_t{l} * kPixel + x] = static_cast<std::uint8_t>(40 + x / 16 + line / 2 + (seed >> 29));
        }
      }
      inputs.push_back(std::move(block));
    }
    return testing::DigestOfBlocks(c, features, inputs);
  };
  // unit_bytes is one line here. This run builds its own blocks and never reads it.
  testing::ExpectPinnedDigests({{"error diffusion soft", kStageErrorDiffusion, AsBytes(PixelCountBlock{kPixel}), kPixel,
                                 0xbbf848f086a68181ull}},
                               run);
}

}  // namespace
}  // namespace pw::engine
