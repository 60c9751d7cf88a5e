// MetaBufferRecord: the header the service writes at the start of a client's metadata buffer after a Read, and the in-process HAL reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::hal {

// All fields little-endian; the Operation text (UTF-16, NUL-terminated) starts
// at TextOffset, the background data at DataOffset.
struct MetaBufferRecord {
  std::uint64_t TextOffset;
  std::uint64_t TextSize;
  std::uint64_t DataOffset;
  std::uint64_t DataSize;
  std::uint64_t SideLayout;
};
static_assert(sizeof(MetaBufferRecord) == 40 && offsetof(MetaBufferRecord, SideLayout) == 32);

inline constexpr std::uint64_t kMetaTextOffset = sizeof(MetaBufferRecord);

// SideLayout: which side the background data belongs to.
enum : std::uint64_t { kSideLayoutFront = 0, kSideLayoutBack = 1, kSideLayoutBoth = 2 };

}  // namespace pw::hal
