// Stage 34 "Left Right Padding": bytes of one value added on both sides of every line.
#include "left_right_padding.h"

#include <cstring>

#include "block_lines.h"

namespace pw::engine::geometry {

StageFault LeftRightPadding::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                     std::size_t& produced) const {
  produced = 0;
  const std::size_t source_line = block_.dwSourceBytesPerLine;
  const std::size_t left = block_.dwLeftPaddingBytes;
  const std::size_t right = block_.dwRightPaddingBytes;
  const std::uint64_t n = WholeLines(size, source_line);
  // Each output line is the source line plus both paddings, summed in 64 bits: a source of 4 bytes
  // with left 2 and right 1 gives 7 bytes.
  const std::uint64_t line = std::uint64_t{source_line} + left + right;
  const auto out_size = OutputBytes(n, line);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;
  // For each line, the left padding, the source bytes and the right padding are written in that
  // order before out moves on by one whole output line.
  for (std::uint64_t i = 0; i < n; ++i) {
    std::memset(out, block_.bPaddingValue, left);
    std::memcpy(out + left, input + i * source_line, source_line);
    std::memset(out + left + source_line, block_.bPaddingValue, right);
    out += line;
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
