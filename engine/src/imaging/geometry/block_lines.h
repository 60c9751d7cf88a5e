// Line arithmetic shared by the geometry stages: whole lines in a block and output sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pw::engine::geometry {

// Whole lines of `line_bytes` in a block; a zero line length holds no lines,
// so a stage with an empty line never divides by it.
inline std::uint64_t WholeLines(std::size_t block_bytes, std::uint64_t line_bytes) {
  return line_bytes == 0 ? 0 : static_cast<std::uint64_t>(block_bytes) / line_bytes;
}

// lines × line_bytes as a size this process can allocate, or nothing when it
// overflows (a 32-bit process scaling a long page).
inline std::optional<std::size_t> OutputBytes(std::uint64_t lines, std::uint64_t line_bytes) {
  if (line_bytes != 0 && lines > UINT64_MAX / line_bytes) return std::nullopt;
  const std::uint64_t bytes = lines * line_bytes;
  // The chain adds spare bytes behind every output; keep room for them.
  if (bytes > static_cast<std::uint64_t>(SIZE_MAX) - 64) return std::nullopt;
  return static_cast<std::size_t>(bytes);
}

}  // namespace pw::engine::geometry
