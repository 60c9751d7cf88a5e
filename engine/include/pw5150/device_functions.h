// The records and export types of the engine's small device functions: lamp, power timers, buttons, panel, profiles, network values, raw and flash data.
//
// Every record is byte-packed and holds no pointers, so it has the same size and
// layout in the 32-bit and the 64-bit build. Byte and word arguments travel in
// full 32-bit argument slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace pw5150 {

#pragma pack(push, 1)
// InitialButton's answer: all zero on a unit without buttons.
struct ButtonInfo {
  std::uint32_t ButtonMode;   // 3 when the unit has push buttons
  std::uint16_t ButtonCount;  // INQUIRY byte 92
  std::uint8_t Reserved[18];
};

// ReadPushButton's answer: the device's 8-byte button report, then zeros.
//   byte 0: bit 7 an event is present, bit 6 long press, bits 0..5 codes that follow
//   bytes 1..5: button codes; byte 6: the event's sequence number
struct ButtonStatus {
  std::uint8_t Report[8];
  std::uint8_t Reserved[8];
};

// ReadScanProfileListInfo's answer, in host order.
struct ScanProfileListInfo {
  std::uint32_t Value[3];
};

// The control block SendRawDataControl keeps for ShadingCalibration.
struct RawDataControl {
  std::uint32_t Control;  // low 16 bits used
  std::uint8_t Field4[4];
  std::int32_t Offset;    // signed shading offset
  std::uint8_t Reserved12[4];
  std::uint8_t Byte16;
  std::uint8_t Byte17;
  std::uint8_t Reserved18[14];
};

// ReadFlashRAMInfo's answer.
struct FlashRAMInfo {
  std::uint8_t BytesPerChannel;
  std::uint8_t Flags;          // bit 2 always set by the engine
  std::uint8_t Device2[4];
  std::uint32_t FlashSize;     // host order
  std::uint32_t BytesPerLine;  // pixels x bytes per channel x 3
  std::uint8_t Device14[26];
};
#pragma pack(pop)

static_assert(sizeof(ButtonInfo) == 24);
static_assert(offsetof(ButtonInfo, ButtonCount) == 4);
static_assert(sizeof(ButtonStatus) == 16);
static_assert(sizeof(ScanProfileListInfo) == 12);
static_assert(sizeof(RawDataControl) == 32);
static_assert(offsetof(RawDataControl, Offset) == 8);
static_assert(offsetof(RawDataControl, Byte16) == 16);
static_assert(offsetof(RawDataControl, Byte17) == 17);
static_assert(sizeof(FlashRAMInfo) == 40);
static_assert(offsetof(FlashRAMInfo, FlashSize) == 6);
static_assert(offsetof(FlashRAMInfo, BytesPerLine) == 10);

// Sizes of the fixed buffers some exports fill.
inline constexpr std::uint32_t kScanToTestCommandSize = 36;
inline constexpr std::uint32_t kRawDataCommandSize = 16;
inline constexpr std::uint32_t kRawDataReplySize = 32;

// The network value type that carries one 32-bit number (big-endian on the device).
inline constexpr std::uint16_t kNetworkValueNumber = 6;

// Lamp and power.
using GetLightStatusFn = int(PW_STDCALL*)(std::uint8_t* status);
using LampOnFn = int(PW_STDCALL*)();
using LampOffFn = int(PW_STDCALL*)();
using LampDimFn = int(PW_STDCALL*)();
using FlatbedTransLightSwitchFn = int(PW_STDCALL*)(std::uint32_t on);
using SetPowerSaveTimeFn = int(PW_STDCALL*)(std::uint16_t minutes);
using SetPowerSavingTimeFn = int(PW_STDCALL*)(std::uint16_t minutes);
using SendPowerOffTimeFn = int(PW_STDCALL*)(std::uint16_t minutes);
using SendDateTimeFn = int(PW_STDCALL*)();

// Buttons and panel.
using InitialButtonFn = int(PW_STDCALL*)(ButtonInfo* info);
using CheckPushButtonFn = int(PW_STDCALL*)(void* unused);
using ReadPushButtonFn = int(PW_STDCALL*)(ButtonStatus* status);
using ResetPushButtonFn = int(PW_STDCALL*)();
using SetLEDNumberFn = int(PW_STDCALL*)(std::uint8_t number);
using ReadLEDNumberFn = int(PW_STDCALL*)(std::uint8_t* number);
using GetLCD_StringFn = int(PW_STDCALL*)(char* first, char* second);
// Answers 1 with `size` zero bytes: this scanner reports no other accessories.
using DetectOtherAccessoriesFn = int(PW_STDCALL*)(void* buffer, std::uint16_t size);

// Profiles and network values.
using InitializeScanProfileListFn = int(PW_STDCALL*)();
using ReadScanProfileListInfoFn = int(PW_STDCALL*)(ScanProfileListInfo* info);
using ReadScanProfileListFn = int(PW_STDCALL*)(void* buffer, std::uint32_t size);
using WriteScanProfileListFn = int(PW_STDCALL*)(const void* data, std::uint32_t size);
using WriteNetworkValueFn = int(PW_STDCALL*)(std::uint16_t type, std::uint32_t length, const void* data);
using ReadNetworkValueFn = int(PW_STDCALL*)(std::uint16_t type, std::uint32_t length, void* buffer);

// Scan-to, learning and infrared transfers.
using ScanToTestCommandFn = int(PW_STDCALL*)(void* command);
using ReadScanToTestDataFn = int(PW_STDCALL*)(std::uint32_t size, void* buffer);
using ReadLearningStatusFn = int(PW_STDCALL*)(std::uint32_t size, void* buffer);
using SendLearningStatusFn = int(PW_STDCALL*)(std::uint32_t size, const void* data);
using EraseIRBaseValueFn = int(PW_STDCALL*)();
using ReadUltraSonicRawDataFn = int(PW_STDCALL*)(void* buffer, std::uint32_t size);

// Raw data and flash.
using SendRawDataControlFn = int(PW_STDCALL*)(const RawDataControl* control);
using ShadingCalibrationFn = int(PW_STDCALL*)(std::uint8_t mode);
using ReadFlashRAMInfoFn = int(PW_STDCALL*)(FlashRAMInfo* info);
using ReadFlashRAMDataFn = int(PW_STDCALL*)(void* buffer, std::uint32_t size, std::uint32_t unused);
using WriteFlashRAMDataFn = int(PW_STDCALL*)(const void* data, std::uint32_t length, std::uint8_t type);
using SendControlRawDataFn = int(PW_STDCALL*)(const void* block, void* reply);
using ReadRawDataFn = int(PW_STDCALL*)(void* buffer, std::uint32_t size);

// Firmware download has no device action in this engine: it answers 0.
using DownLoadFirmwareFn = int(PW_STDCALL*)(void* unused);

}  // namespace pw5150
