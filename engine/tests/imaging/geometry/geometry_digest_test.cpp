// The bilinear scale and the line alignment over large noisy pages, pinned by digest, whatever the processor features.
//
// The digests were taken from the plain forms of the stages; a faster form must
// give every byte of them, in both widths. Pages run in blocks of uneven line
// counts so that the state carried between blocks counts too.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/processor_features.h"
#include "../stage_digest.h"
#include "imaging/chain/stage_list.h"
#include "imaging/geometry/geometry_blocks.h"

namespace pw::engine {
namespace {

using testing::AsBytes;
using testing::DigestCase;
using Bytes = std::vector<std::uint8_t>;
using geometry::BoltCisPackBlock;
using geometry::LineDifferenceBlock;
using geometry::ScaleBlock;

Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const auto noise = static_cast<std::uint8_t>(seed >> 24);
    bytes[i] = ((i / 3000) % 2 == 0) ? noise : static_cast<std::uint8_t>(i / 11);
  }
  return bytes;
}

// Blocks of 7, 64, 1 and 29 lines, twice over, as one page.
std::uint64_t RunCase(const DigestCase& c, std::uint32_t features) {
  std::vector<Bytes> inputs;
  std::uint32_t seed = 3;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t lines : {7u, 64u, 1u, 29u}) inputs.push_back(Noise(lines * c.unit_bytes, seed++));
  }
  return testing::DigestOfBlocks(c, features, inputs);
}

ScaleBlock Scale(std::uint32_t src_width, std::uint32_t dest_width, std::uint32_t src_length,
                 std::uint32_t dest_length, bool color, bool by_rate) {
  ScaleBlock block{};
  block.dwSrcWidth = src_width;
  block.dwDestWidth = dest_width;
  block.dwSrcLength = src_length;
  block.dwDestLength = dest_length;
  block.dwYRateFraction[0] = dest_length;
  block.dwYRateFraction[1] = src_length;
  block.blColor = color ? 1 : 0;
  block.blYByRate = by_rate ? 1 : 0;
  return block;
}

const std::vector<DigestCase>& Cases() {
  static const std::vector<DigestCase> cases = {
      {"bilinear grey up", kStageBilinearScale, AsBytes(Scale(1240, 1653, 3508, 4677, false, false)), 1240, 0x16fb299492596088ull},
      {"bilinear colour up", kStageBilinearScale, AsBytes(Scale(1240, 1653, 3508, 4677, true, false)), 3 * 1240, 0xb9209213ff98c2c0ull},
      {"bilinear colour down", kStageBilinearScale, AsBytes(Scale(1240, 827, 3508, 2339, true, false)), 3 * 1240, 0xe3a83d7bb30fd71dull},
      {"bilinear grey down", kStageBilinearScale, AsBytes(Scale(1241, 413, 3508, 1169, false, false)), 1241, 0x425ad285b6801f95ull},
      {"bilinear by rate", kStageBilinearScale, AsBytes(Scale(1240, 1653, 3, 4, true, true)), 3 * 1240, 0x85ad4781aa7a0672ull},
      {"line difference", kStageLineDifference, AsBytes(LineDifferenceBlock{1241, {0, 4, 8}}), 3 * 1241, 0xeaa19df051f11fe3ull},
      {"line difference reversed", kStageLineDifference, AsBytes(LineDifferenceBlock{1240, {9, 3, 0}}), 3 * 1240, 0x75f2cec463775f15ull},
      {"line difference none", kStageLineDifference, AsBytes(LineDifferenceBlock{1240, {0, 0, 0}}), 3 * 1240, 0x21b1814fb3737e2bull},
      {"cis pack planes reversed", kStageBoltCisPack, AsBytes(BoltCisPackBlock{600, 1, 40, 5080, 1, {}}), 5160, 0xb131758c1ea38481ull},
      {"cis pack planes", kStageBoltCisPack, AsBytes(BoltCisPackBlock{600, 1, 0, 5160, 0, {}}), 5160, 0xf743cb58d71adcd4ull},
      {"cis pack colour reversed", kStageBoltCisPack, AsBytes(BoltCisPackBlock{300, 3, 7, 2500, 1, {}}), 3 * 2580, 0x267934c48776db73ull},
      {"cis pack colour", kStageBoltCisPack, AsBytes(BoltCisPackBlock{600, 3, 13, 5001, 0, {}}), 3 * 5160, 0x2b6ca4c22f61c89eull},
      {"cis pack pairs", kStageBoltCisPack, AsBytes(BoltCisPackBlock{300, 2, 0, 2580, 1, {}}), 2 * 2580, 0x71a0580dcb67fffcull},
  };
  return cases;
}

TEST(GeometryDigest, PinnedBytesWhateverTheProcessorFeatures) {
  testing::ExpectPinnedDigests(Cases(), RunCase);
}

TEST(GeometryDigest, FloatingPointBilinearKeepsItsPinnedBytes) {
  // SSE without SSE2 selects the floating-point weights. Floats round
  // differently on the 32-bit build's x87 unit, so each width has its bytes.
#if FLT_EVAL_METHOD == 0
  constexpr std::uint64_t kDigest = 0xedc130c7688e79a4ull;
#else
  constexpr std::uint64_t kDigest = 0x7b2523931e05767eull;
#endif
  const DigestCase c{"bilinear float", kStageBilinearScale, AsBytes(Scale(1240, 1653, 3508, 4677, true, false)),
                     3 * 1240, kDigest};
  const std::uint64_t digest = RunCase(c, kFeatureSse);
  EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
}

}  // namespace
}  // namespace pw::engine
