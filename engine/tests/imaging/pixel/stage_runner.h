// Test fixture: one stage in a chain of its own, fed blocks of bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/chain/image_process_chain.h"

namespace pw::engine::testing {

using Bytes = std::vector<std::uint8_t>;

class StageRunner {
 public:
  template <class Block>
  bool Create(std::uint32_t id, const Block& block) {
    const StageListEntry entry{id, &block};
    return chain_.Create(1, &entry);
  }

  // The same with the processor features the stage may use.
  template <class Block>
  bool Create(std::uint32_t id, const Block& block, std::uint32_t features) {
    const StageListEntry entry{id, &block};
    return chain_.Create(1, &entry, features);
  }

  // The stage's output for one block; fails the test when the chain fails.
  Bytes Process(const Bytes& input) {
    ChainBlock out;
    EXPECT_TRUE(chain_.ProcessBlock(input.data(), input.size(), out))
        << "status " << int(chain_.Status()) << " error " << chain_.Error();
    return Bytes(out.data, out.data + out.size);
  }

  // The page cut into blocks of `lines` lines of `line_bytes`, outputs joined.
  Bytes ProcessInBlocks(const Bytes& page, std::size_t line_bytes, std::size_t lines) {
    Bytes joined;
    for (std::size_t at = 0; at < page.size(); at += line_bytes * lines) {
      const std::size_t end = std::min(page.size(), at + line_bytes * lines);
      const Bytes part = Process(Bytes(page.begin() + static_cast<std::ptrdiff_t>(at),
                                       page.begin() + static_cast<std::ptrdiff_t>(end)));
      joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
  }

  ImageProcessChain& chain() { return chain_; }

 private:
  ImageProcessChain chain_;
};

}  // namespace pw::engine::testing
