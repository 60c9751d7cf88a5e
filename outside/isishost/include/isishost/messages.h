// ISIS message numbers, tag types and constraint kinds shared by the host and its drivers.
#pragma once

#include <cstdint>

namespace pw::isis {

// Host to driver.
inline constexpr std::uint32_t kMsgLoaded = 259;
inline constexpr std::uint32_t kMsgClampResolution = 282;
inline constexpr std::uint32_t kMsgOwnerWindow = 288;
inline constexpr std::uint32_t kMsgSetMore = 291;
inline constexpr std::uint32_t kMsgStartDriver = 1312;
inline constexpr std::uint32_t kMsgStartPage = 1314;
inline constexpr std::uint32_t kMsgData = 1538;
inline constexpr std::uint32_t kMsgEndPage = 1330;
inline constexpr std::uint32_t kMsgEndZone = 1331;
inline constexpr std::uint32_t kMsgStack = 1540;
inline constexpr std::uint32_t kMsgEndStack = 1329;
inline constexpr std::uint32_t kMsgScanAheadClear = 1542;
inline constexpr std::uint32_t kMsgEndDriver = 1328;
inline constexpr std::uint32_t kMsgModuleHandle = 545;
inline constexpr std::uint32_t kMsgPassThrough = 32760;

// Driver to host (through the host callback).
inline constexpr std::uint32_t kMsgFetchString = 544;  // wparam: (-number) << 16
inline constexpr std::uint32_t kMsgRegisterTag = 768;  // lparam: (type << 16) | tag
inline constexpr std::uint32_t kMsgGetNumber = 784;
inline constexpr std::uint32_t kMsgGetRational = 785;
inline constexpr std::uint32_t kMsgGetText = 786;  // wparam: (size << 16) | tag
inline constexpr std::uint32_t kMsgSetText = 800;
inline constexpr std::uint32_t kMsgSetNumber = 801;
inline constexpr std::uint32_t kMsgSetRational = 802;
inline constexpr std::uint32_t kMsgReset = 832;
inline constexpr std::uint32_t kMsgQueryKind = 834;
inline constexpr std::uint32_t kMsgZoneQuery = 837;
inline constexpr std::uint32_t kMsgDependentCount = 864;  // wparam: (count << 16) | tag
inline constexpr std::uint32_t kMsgDependent = 865;       // wparam: (index << 16) | tag
inline constexpr std::uint32_t kMsgBeginConstraint = 1024;  // wparam: kind << 16; lparam: (entries << 16) | type
inline constexpr std::uint32_t kMsgAttachConstraint = 1025;  // wparam: (tag << 16) | id; lparam: next id
inline constexpr std::uint32_t kMsgListCount = 1040;
inline constexpr std::uint32_t kMsgListEntry = 1043;  // wparam: (index << 16) | tag
inline constexpr std::uint32_t kMsgSetEntry = 1056;   // wparam: (entry << 16) | id
inline constexpr std::uint32_t kMsgSetRationalEntry = 1057;
inline constexpr std::uint32_t kMsgSetTextEntry = 1058;
inline constexpr std::uint32_t kMsgLinkConstraint = 1059;

// A list entry copied by kMsgListEntry never exceeds this many bytes with its
// terminator: the host cuts longer texts when they are set.
inline constexpr std::uint32_t kListEntryMax = 64;

// A string fetched with kMsgFetchString is copied with its terminator into a
// buffer of this many bytes, cut when longer.
inline constexpr std::uint32_t kFetchStringMax = 256;

// Range entries of kMsgSetEntry.
inline constexpr std::uint16_t kRangeMin = 0xFFFF;
inline constexpr std::uint16_t kRangeMax = 0xFFFE;
inline constexpr std::uint16_t kRangeStep = 0xFFFD;

// TIFF field types.
inline constexpr std::uint16_t kTypeText = 2;
inline constexpr std::uint16_t kTypeShort = 3;
inline constexpr std::uint16_t kTypeLong = 4;
inline constexpr std::uint16_t kTypeRational = 5;

// Constraint kinds.
inline constexpr std::uint16_t kConstraintOneValue = 1;
inline constexpr std::uint16_t kConstraintRange = 2;
inline constexpr std::uint16_t kConstraintList = 4;

struct Rational {
  std::int32_t numerator;
  std::int32_t denominator;
};

}  // namespace pw::isis
