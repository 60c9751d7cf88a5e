// What the digest tests of the image-process stages share: the digest, blocks as bytes, the case record and the check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/processor_features.h"

namespace pw::engine::testing {

using DigestBytes = std::vector<std::uint8_t>;

// FNV-1a over the bytes, with the size folded in.
inline std::uint64_t Digest(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash ^ size;
}

template <class Block>
DigestBytes AsBytes(const Block& block) {
  DigestBytes bytes(sizeof block);
  std::memcpy(bytes.data(), &block, sizeof block);
  return bytes;
}

struct DigestCase {
  const char* name;
  std::uint32_t id;
  DigestBytes block;       // the stage's parameter block
  std::size_t unit_bytes;  // what the test's runner cuts its input by
  std::uint64_t digest;    // of every output of the run, joined
};

// The digest of the case's stage, in a chain of its own with `features`,
// over `inputs` one block after another, the page state running on.
inline std::uint64_t DigestOfBlocks(const DigestCase& c, std::uint32_t features,
                                    const std::vector<DigestBytes>& inputs) {
  ImageProcessChain chain;
  const StageListEntry entry{c.id, c.block.data()};
  EXPECT_TRUE(chain.Create(1, &entry, features)) << c.name;
  EXPECT_TRUE(chain.ResetChain()) << c.name;
  DigestBytes joined;
  for (const DigestBytes& input : inputs) {
    ChainBlock out;
    EXPECT_TRUE(chain.ProcessBlock(input.data(), input.size(), out)) << c.name;
    joined.insert(joined.end(), out.data, out.data + out.size);
  }
  return Digest(joined.data(), joined.size());
}

// Every case with no processor features (the plain paths), with this
// processor's leaf-1 features (the SSE kernels) and with all of its features
// (the AVX2 kernels where it has them): each must give the pinned digest.
template <class Run>
void ExpectPinnedDigests(const std::vector<DigestCase>& cases, Run run) {
  const std::uint32_t features = ReadProcessorFeatures();
  for (const DigestCase& c : cases) {
    const std::uint64_t plain = run(c, 0u);
    EXPECT_EQ(plain, c.digest) << c.name << std::hex << ": 0x" << plain;
    EXPECT_EQ(run(c, features & ~kFeatureAvx2), plain) << c.name << " without AVX2";
    EXPECT_EQ(run(c, features), plain) << c.name;
  }
}

}  // namespace pw::engine::testing
