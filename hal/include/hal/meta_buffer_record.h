// MetaBufferRecord: the header the service writes at the start of a client's metadata buffer after a Read, and the in-process HAL reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

// What a reader takes from a record at the start of a buffer of `size` bytes.
// The buffer is shared with another process, so the text and the data are
// given only where the record's offsets and sizes lie within the buffer.
struct MetaBufferContents {
  MetaBufferRecord record{};
  // The NUL-terminated Operation text at TextOffset.
  std::optional<std::u16string> text;
  // DataSize bytes at DataOffset; absent when DataSize is 0 or the range is outside.
  const std::uint8_t* data = nullptr;
  // False when an offset or size of the record points outside the buffer.
  bool within = true;
};
MetaBufferContents ReadMetaBufferRecord(const std::uint8_t* bytes, std::uint64_t size);

}  // namespace pw::hal
