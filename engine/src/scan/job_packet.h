// JobPacket: the 36-byte record that the scan threads pass down the front pipes, each followed by its data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::engine {

enum class PacketType : std::uint32_t {
  kImage = 0,         // dwSize image bytes follow (the rear pipe gets as many rear bytes, bare)
  kPageEnd = 1,       // no data
  kReleaseUnit = 2,   // end of sheet; bLast = 1 ends the job
  kJpegInfo = 4,      // kJpegInfoSize bytes follow
  kMicr = 5,          // kMicrRecordSize + kMicrDataSize bytes follow
};

#pragma pack(push, 1)
struct JobPacket {
  std::uint32_t type;                  // a PacketType
  std::uint8_t bADFStatus;             // bit 0: paper in the feeder
  std::uint8_t zero1[3];
  std::uint32_t dwSize;                // bytes that follow in the same pipe
  std::uint32_t dwEffectiveSize;       // bytes of real image in the block
  std::uint32_t dwStatus;              // failure reported with this packet, 0 = none
  std::uint32_t dwStatusLong;
  std::uint32_t dwMessageStatus;       // non-fatal message (187 multifeed, 253 skew), 0 = none
  std::uint32_t dwMessageStatusLong;
  std::uint8_t bLast;                  // release unit: the job ends after this sheet
  std::uint8_t bLastImagePacket;       // image: the last block of the page
  std::uint8_t zero2[2];
};
#pragma pack(pop)
static_assert(sizeof(JobPacket) == 36);
static_assert(offsetof(JobPacket, dwSize) == 8);
static_assert(offsetof(JobPacket, dwStatus) == 16);
static_assert(offsetof(JobPacket, dwMessageStatus) == 24);
static_assert(offsetof(JobPacket, bLast) == 32);
static_assert(offsetof(JobPacket, bLastImagePacket) == 33);

inline constexpr std::uint32_t kPacketSize = sizeof(JobPacket);
inline constexpr std::uint32_t kJpegInfoSize = 140;   // three 32-bit values, two 64-byte tables
inline constexpr std::uint32_t kMicrRecordSize = 12;
inline constexpr std::uint32_t kMicrDataSize = 80;

inline JobPacket MakePacket(PacketType type) {
  JobPacket packet{};
  packet.type = static_cast<std::uint32_t>(type);
  return packet;
}
inline bool IsType(const JobPacket& packet, PacketType type) {
  return packet.type == static_cast<std::uint32_t>(type);
}

}  // namespace pw::engine
