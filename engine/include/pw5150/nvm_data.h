// The scanner's non-volatile records as the NVM exports hand them over, and those exports' types.
//
// Every record is byte-packed and holds no pointers, so it has the same size and
// layout in the 32-bit and the 64-bit build. Numbers are in host order: the
// engine converts them from and to the device's big-endian order. Text fields
// are byte arrays that need not end in a NUL when full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

#pragma pack(push, 1)
struct NVMData {
  std::uint32_t PadScanCount;
  std::uint32_t ADFSingleModeScanCount;
  std::uint32_t ADFDuplexModeScanCount;
  std::uint32_t FlatbedScanCount;
  std::int16_t LeadingEdgeFletbed;
  std::int16_t SideEdgeFletbed;
  std::int16_t LeadingEgdeADFFrontPage;
  std::int16_t SideEdgeADFFrontPage;
  std::int16_t LeadingEdgeADFRearPage;
  std::int16_t SideEdgeADFRearPage;
  std::uint16_t BornMonth;
  std::uint16_t BornDay;
  std::uint16_t BornYear;  // four digits
  std::uint16_t FirstScanMonth;
  std::uint16_t FirstScanDay;
  std::uint16_t FirstScanYear;
  std::uint16_t VerticalMagnification;
  std::uint16_t HorizontalMagnification;
  std::uint8_t CCDType;
  std::uint8_t ScanSpeed;
  char SN[24];
  std::uint16_t PowerSavingTime;  // minutes
  std::uint8_t AutoFeed;
  std::uint32_t RollerCount;  // unaligned
  std::uint32_t MultifeedCount;
  std::uint32_t JamCount;
  std::uint8_t ReservedB;
  char IdentifyInfo[16];
  char FormalName[16];
  std::uint8_t FunctionCode;
  std::uint8_t PreFeed;
  std::uint8_t PreFeedTime;
  std::uint8_t ButtonNumber;
  std::uint16_t PowerOffTime;  // minutes
  std::uint8_t Reserved[4];    // carried unchanged
};

// One scan method's edge offsets (SendEdgeData).
struct EdgeData {
  std::int16_t ADFFlatbedLeading;
  std::int16_t ADFFlatbedSide;
  std::int16_t ADFLeading;
  std::int16_t ADFReverseLeading;
  std::int16_t ADFSide;
  std::int16_t ADFReverseSide;
};

// The factory record of InitializeNVM; CheckNVMData reads only SerialNumber.
struct NVMInitRecord {
  std::uint32_t ByteCount;  // as filled by the caller; CCDType and FunctionCode count only within it
  char SerialNumber[24];
  std::uint8_t Unused[19];
  std::uint8_t CCDType;
  std::uint8_t NetworkValue[6];  // network value of type 1, sent as it is
  std::uint8_t FunctionCode;
};

// The OEM block: mostly opaque to the engine, which converts the numbers at the
// offsets below and fills the factory bytes at InitializeNVM.
struct QZNVMBlock {
  std::uint8_t Data[160];
};

// The endorser unit's NVM.
struct EndorserNVMData {
  std::uint8_t Reserved0[10];
  std::uint32_t RollerCount;
  std::uint32_t InkjetCount;
  std::uint32_t InkCartridgeCapacity;
  std::uint8_t Reserved1[20];
  std::uint16_t FirstMonth;
  std::uint16_t FirstDay;
  std::uint16_t FirstYear;
  std::uint16_t Settings[3];  // SetNVRAMValue tag 13
  std::uint8_t Reserved2[26];
  char SN[24];
  std::uint16_t BornMonth;
  std::uint16_t BornDay;
  std::uint16_t BornYear;
  std::uint8_t Reserved3[18];
};
#pragma pack(pop)

static_assert(sizeof(NVMData) == 128);
static_assert(offsetof(NVMData, LeadingEdgeFletbed) == 16);
static_assert(offsetof(NVMData, BornMonth) == 28);
static_assert(offsetof(NVMData, FirstScanMonth) == 34);
static_assert(offsetof(NVMData, VerticalMagnification) == 40);
static_assert(offsetof(NVMData, CCDType) == 44);
static_assert(offsetof(NVMData, SN) == 46);
static_assert(offsetof(NVMData, PowerSavingTime) == 70);
static_assert(offsetof(NVMData, AutoFeed) == 72);
static_assert(offsetof(NVMData, RollerCount) == 73);
static_assert(offsetof(NVMData, MultifeedCount) == 77);
static_assert(offsetof(NVMData, JamCount) == 81);
static_assert(offsetof(NVMData, ReservedB) == 85);
static_assert(offsetof(NVMData, IdentifyInfo) == 86);
static_assert(offsetof(NVMData, FormalName) == 102);
static_assert(offsetof(NVMData, FunctionCode) == 118);
static_assert(offsetof(NVMData, PreFeed) == 119);
static_assert(offsetof(NVMData, PreFeedTime) == 120);
static_assert(offsetof(NVMData, ButtonNumber) == 121);
static_assert(offsetof(NVMData, PowerOffTime) == 122);
static_assert(offsetof(NVMData, Reserved) == 124);

static_assert(sizeof(EdgeData) == 12);
static_assert(offsetof(EdgeData, ADFReverseSide) == 10);

static_assert(sizeof(NVMInitRecord) == 55);
static_assert(offsetof(NVMInitRecord, SerialNumber) == 4);
static_assert(offsetof(NVMInitRecord, CCDType) == 47);
static_assert(offsetof(NVMInitRecord, NetworkValue) == 48);
static_assert(offsetof(NVMInitRecord, FunctionCode) == 54);

static_assert(sizeof(QZNVMBlock) == 160);

static_assert(sizeof(EndorserNVMData) == 128);
static_assert(offsetof(EndorserNVMData, RollerCount) == 10);
static_assert(offsetof(EndorserNVMData, InkjetCount) == 14);
static_assert(offsetof(EndorserNVMData, InkCartridgeCapacity) == 18);
static_assert(offsetof(EndorserNVMData, FirstMonth) == 42);
static_assert(offsetof(EndorserNVMData, Settings) == 48);
static_assert(offsetof(EndorserNVMData, SN) == 80);
static_assert(offsetof(EndorserNVMData, BornMonth) == 104);
static_assert(offsetof(EndorserNVMData, BornYear) == 108);

// Offsets in QZNVMBlock of what InitializeNVM fills.
namespace qz {
inline constexpr std::size_t kMonth = 12;        // also at 16
inline constexpr std::size_t kDay = 13;          // also at 17
inline constexpr std::size_t kYear = 14;         // modulo 100; also at 18
inline constexpr std::size_t kSerial = 25;       // 14 bytes
inline constexpr std::size_t kVendorId = 96;     // little-endian words from here on
inline constexpr std::size_t kProductId = 98;
inline constexpr std::size_t kIdSum = 100;
inline constexpr std::size_t kCompanyLength = 102;
inline constexpr std::size_t kCompany = 104;     // 15 bytes
inline constexpr std::size_t kProductLength = 128;
inline constexpr std::size_t kProduct = 130;     // 16 bytes, NUL-padded
inline constexpr std::size_t kChecksum = 159;    // sum of bytes 0..158 modulo 256
}  // namespace qz

// SetNVRAMValue tags that callers use.
inline constexpr std::uint16_t kNvramTagFirstScanDate = 7;  // FirstScanMonth, Day, Year: 6 bytes
inline constexpr std::uint16_t kNvramTagWholeRecord = 6;    // the whole NVMData: 128 bytes

}  // namespace pw5150

// The NVM exports, as callers bind them by name.
PW5150_API int PW5150_CALL ReadNVMData(pw5150::NVMData* record);
PW5150_API int PW5150_CALL WriteNVMData(const pw5150::NVMData* record);
PW5150_API int PW5150_CALL SetNVRAMValue(const void* buffer, std::uint32_t size, std::uint32_t tag);
PW5150_API int PW5150_CALL SendEdgeData(const pw5150::EdgeData* edge, std::uint8_t scan_method);
PW5150_API int PW5150_CALL CheckNVMData(const pw5150::NVMInitRecord* record);
PW5150_API int PW5150_CALL TestNVM();
PW5150_API int PW5150_CALL InitializeNVM(const pw5150::NVMInitRecord* record);
PW5150_API int PW5150_CALL ReadQZNVMData(pw5150::QZNVMBlock* block);
PW5150_API int PW5150_CALL WriteQZNVMData(const pw5150::QZNVMBlock* block);
PW5150_API int PW5150_CALL ReadEndorserNVMData(pw5150::EndorserNVMData* record);

namespace pw5150 {

using ReadNVMDataFn = decltype(&::ReadNVMData);
using WriteNVMDataFn = decltype(&::WriteNVMData);
using SetNVRAMValueFn = decltype(&::SetNVRAMValue);
using SendEdgeDataFn = decltype(&::SendEdgeData);
using CheckNVMDataFn = decltype(&::CheckNVMData);
using TestNVMFn = decltype(&::TestNVM);
using InitializeNVMFn = decltype(&::InitializeNVM);
using ReadQZNVMDataFn = decltype(&::ReadQZNVMData);
using WriteQZNVMDataFn = decltype(&::WriteQZNVMData);
using ReadEndorserNVMDataFn = decltype(&::ReadEndorserNVMData);

}  // namespace pw5150
