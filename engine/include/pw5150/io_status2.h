// The records of the read side of a scan: IOStatus2 (ReadScanEx2), ScanBufferInfo (ReadScanEx), T_MICR_DATA (GetMicrData).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

// The progress function of IOStatus2: called with the bytes placed so far.
using ReadProgressFn = void(PW5150_CALL*)(std::uint32_t delivered);

// Byte-packed; its pointers make it 75 bytes in the 32-bit build and 87 in the 64-bit one.
#pragma pack(push, 1)
struct IOStatus2 {
  std::uint32_t dwSize;             // as the caller built it; logged, never compared
  std::uint32_t dwFlags;            // kRead* request bits
  std::uint8_t* pBuffer;            // front (or only) destination
  std::uint8_t* pBufferRear;        // rear destination for paired duplex; may be null
  std::uint32_t dwBufferSize;       // bytes wanted in each destination
  std::uint32_t dwReturnsize;       // out: bytes delivered, missing-paper padding excluded
  std::uint32_t dwEffectiveSize;    // out: bytes of the current page copied in this call
  std::uint32_t dwEffectiveOffset;  // out: where the current page's bytes begin
  ReadProgressFn status_func;       // optional
  std::uint8_t bStatus[4];          // out: bStatus[0] holds the kPage* bits
  std::uint32_t dwJPEGResultLength; // out: compressed length of the page in JPEG modes
  std::uint8_t unused[31];
};

struct ScanBufferInfo {
  std::uint8_t* pBuffer;
  std::uint32_t dwCount;            // bytes wanted
  std::uint32_t dwLines;            // out: whole lines delivered
  std::uint32_t dwEffectiveBytes;   // out
};

struct T_MICR_DATA {
  std::uint32_t RecordNo;
  std::uint32_t FontType;
  char* pCharacters;                // the caller's 80-byte buffer
};
#pragma pack(pop)

#if UINTPTR_MAX > 0xFFFFFFFFu
inline constexpr std::uint32_t kIOStatus2Size = 87;
static_assert(offsetof(IOStatus2, pBufferRear) == 16);
static_assert(offsetof(IOStatus2, dwBufferSize) == 24);
static_assert(offsetof(IOStatus2, status_func) == 40);
static_assert(offsetof(IOStatus2, bStatus) == 48);
static_assert(offsetof(IOStatus2, dwJPEGResultLength) == 52);
static_assert(offsetof(ScanBufferInfo, dwCount) == 8);
static_assert(offsetof(ScanBufferInfo, dwEffectiveBytes) == 16);
#else
inline constexpr std::uint32_t kIOStatus2Size = 75;
static_assert(offsetof(IOStatus2, pBufferRear) == 12);
static_assert(offsetof(IOStatus2, dwBufferSize) == 16);
static_assert(offsetof(IOStatus2, status_func) == 32);
static_assert(offsetof(IOStatus2, bStatus) == 36);
static_assert(offsetof(IOStatus2, dwJPEGResultLength) == 40);
static_assert(offsetof(ScanBufferInfo, dwCount) == 4);
static_assert(offsetof(ScanBufferInfo, dwEffectiveBytes) == 12);
#endif
static_assert(sizeof(IOStatus2) == kIOStatus2Size);
static_assert(offsetof(T_MICR_DATA, pCharacters) == 8);

inline constexpr std::size_t kMicrCharacters = 80;

// IOStatus2::dwFlags.
inline constexpr std::uint32_t kReadCallProgress = 0x80000000;
inline constexpr std::uint32_t kReadEndAtPaperPageEnd = 0x40000000;
inline constexpr std::uint32_t kReadEndAtNewPage = 0x20000000;
inline constexpr std::uint32_t kReadEffectiveFields = 0x10000000;

// IOStatus2::bStatus[0].
inline constexpr std::uint8_t kPageBoundary = 0x80;
inline constexpr std::uint8_t kPageBegan = 0x04;
inline constexpr std::uint8_t kPageEnded = 0x02;
inline constexpr std::uint8_t kPageMoreFollows = 0x01;

}  // namespace pw5150
