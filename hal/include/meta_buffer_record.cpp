// Reading the metadata record out of a shared buffer, within the buffer's bounds.
#include "hal/meta_buffer_record.h"

#include <cstring>

namespace pw::hal {

MetaBufferContents ReadMetaBufferRecord(const std::uint8_t* bytes, std::uint64_t size) {
  MetaBufferContents contents;
  // A null or too-short buffer gives a zeroed record, no text, no data and within false.
  if (bytes == nullptr || size < sizeof(MetaBufferRecord)) {
    contents.within = false;
    return contents;
  }
  // The record is copied out of the shared bytes once, so every check below and every pointer
  // built from it use the same offsets.
  std::memcpy(&contents.record, bytes, sizeof(MetaBufferRecord));
  const MetaBufferRecord& record = contents.record;
  if (record.TextOffset >= sizeof(MetaBufferRecord) && record.TextOffset < size) {
    std::u16string text;
    // The scan stops at the buffer's end, and without a NUL before that no text is set. With size
    // 48 and TextOffset 40, only the units at 40, 42, 44 and 46 are read.
    for (std::uint64_t at = record.TextOffset; at + sizeof(char16_t) <= size; at += sizeof(char16_t)) {
      char16_t unit;
      std::memcpy(&unit, bytes + at, sizeof(unit));
      if (unit == u'\0') {
        contents.text = std::move(text);
        break;
      }
      text += unit;
    }
  }
  if (!contents.text) contents.within = false;
  if (record.DataSize != 0) {
    // DataSize is compared with size minus DataOffset after DataOffset <= size holds, so no sum
    // can overflow. With size 100, DataOffset 90 and DataSize 20, the check fails.
    if (record.DataOffset >= sizeof(MetaBufferRecord) && record.DataOffset <= size &&
        record.DataSize <= size - record.DataOffset) {
      contents.data = bytes + record.DataOffset;
    } else {
      contents.within = false;
    }
  }
  return contents;
}

}  // namespace pw::hal
