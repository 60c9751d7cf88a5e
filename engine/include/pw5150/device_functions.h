// The records and export types of the engine's small device functions: lamp, power timers, buttons, panel, profiles, network values, raw and flash data.
//
// Every record is byte-packed and holds no pointers, so it has the same size and
// layout in the 32-bit and the 64-bit build. Byte and word arguments travel in
// full 32-bit argument slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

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

}  // namespace pw5150

// Lamp and power.
PW5150_API int PW5150_CALL GetLightStatus(std::uint8_t* status);
PW5150_API int PW5150_CALL LampOn();
PW5150_API int PW5150_CALL LampOff();
PW5150_API int PW5150_CALL LampDim();
PW5150_API int PW5150_CALL FlatbedTransLightSwitch(std::uint32_t on);
PW5150_API int PW5150_CALL SetPowerSaveTime(std::uint16_t minutes);
PW5150_API int PW5150_CALL SetPowerSavingTime(std::uint16_t minutes);
PW5150_API int PW5150_CALL SendPowerOffTime(std::uint16_t minutes);
PW5150_API int PW5150_CALL SendDateTime();

// Buttons and panel.
PW5150_API int PW5150_CALL InitialButton(pw5150::ButtonInfo* info);
PW5150_API int PW5150_CALL CheckPushButton(void* unused);
PW5150_API int PW5150_CALL ReadPushButton(pw5150::ButtonStatus* status);
PW5150_API int PW5150_CALL ResetPushButton();
PW5150_API int PW5150_CALL SetLEDNumber(std::uint8_t number);
PW5150_API int PW5150_CALL ReadLEDNumber(std::uint8_t* number);
PW5150_API int PW5150_CALL GetLCD_String(char* first, char* second);
// Answers 1 with `size` zero bytes: this scanner reports no other accessories.
PW5150_API int PW5150_CALL DetectOtherAccessories(void* buffer, std::uint16_t size);

// Profiles and network values.
PW5150_API int PW5150_CALL InitializeScanProfileList();
PW5150_API int PW5150_CALL ReadScanProfileListInfo(pw5150::ScanProfileListInfo* info);
PW5150_API int PW5150_CALL ReadScanProfileList(void* buffer, std::uint32_t size);
PW5150_API int PW5150_CALL WriteScanProfileList(const void* data, std::uint32_t size);
PW5150_API int PW5150_CALL WriteNetworkValue(std::uint16_t type, std::uint32_t length, const void* data);
PW5150_API int PW5150_CALL ReadNetworkValue(std::uint16_t type, std::uint32_t length, void* buffer);

// Scan-to, learning and infrared transfers.
PW5150_API int PW5150_CALL ScanToTestCommand(void* command);
PW5150_API int PW5150_CALL ReadScanToTestData(std::uint32_t size, void* buffer);
PW5150_API int PW5150_CALL ReadLearningStatus(std::uint32_t size, void* buffer);
PW5150_API int PW5150_CALL SendLearningStatus(std::uint32_t size, const void* data);
PW5150_API int PW5150_CALL EraseIRBaseValue();
PW5150_API int PW5150_CALL ReadUltraSonicRawData(void* buffer, std::uint32_t size);

// Raw data and flash.
PW5150_API int PW5150_CALL SendRawDataControl(const pw5150::RawDataControl* control);
PW5150_API int PW5150_CALL ShadingCalibration(std::uint8_t mode);
PW5150_API int PW5150_CALL ReadFlashRAMInfo(pw5150::FlashRAMInfo* info);
PW5150_API int PW5150_CALL ReadFlashRAMData(void* buffer, std::uint32_t size, std::uint32_t unused);
PW5150_API int PW5150_CALL WriteFlashRAMData(const void* data, std::uint32_t length, std::uint8_t type);
PW5150_API int PW5150_CALL SendControlRawData(const void* block, void* reply);
PW5150_API int PW5150_CALL ReadRawData(void* buffer, std::uint32_t size);

// No device action in this engine: each logs its call and answers a constant
// (1 for SendAsicRegister, 0 for the others).
PW5150_API int PW5150_CALL GetRawDataInfo(void* unused);
PW5150_API int PW5150_CALL ReadCaliFormat(void* unused);
PW5150_API int PW5150_CALL ReadPRNURaw(void* unused1, void* unused2);
PW5150_API int PW5150_CALL DetectFirmwareStatus(void* unused);
PW5150_API int PW5150_CALL DownLoadFirmware(void* unused);
PW5150_API int PW5150_CALL ReadAsicRegister(std::uint32_t address, void* value);
PW5150_API int PW5150_CALL WriteAsicRegister(std::uint32_t address, std::uint32_t value);
PW5150_API int PW5150_CALL SendAsicRegister(std::uint32_t address, std::uint32_t value);
PW5150_API int PW5150_CALL DoPaperFeed();
PW5150_API int PW5150_CALL LeadingSideEdge(void* unused1, void* unused2);
PW5150_API int PW5150_CALL SetConvolution(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t unused3,
                                          std::uint32_t unused4, std::uint32_t unused5, std::uint32_t unused6);
PW5150_API int PW5150_CALL SetLCD_String(const char* first, const char* second);
PW5150_API int PW5150_CALL SaveFirmDebug();
PW5150_API int PW5150_CALL SendOpticalUnitControl(std::uint32_t unused);

namespace pw5150 {

using GetLightStatusFn = decltype(&::GetLightStatus);
using LampOnFn = decltype(&::LampOn);
using LampOffFn = decltype(&::LampOff);
using LampDimFn = decltype(&::LampDim);
using FlatbedTransLightSwitchFn = decltype(&::FlatbedTransLightSwitch);
using SetPowerSaveTimeFn = decltype(&::SetPowerSaveTime);
using SetPowerSavingTimeFn = decltype(&::SetPowerSavingTime);
using SendPowerOffTimeFn = decltype(&::SendPowerOffTime);
using SendDateTimeFn = decltype(&::SendDateTime);
using InitialButtonFn = decltype(&::InitialButton);
using CheckPushButtonFn = decltype(&::CheckPushButton);
using ReadPushButtonFn = decltype(&::ReadPushButton);
using ResetPushButtonFn = decltype(&::ResetPushButton);
using SetLEDNumberFn = decltype(&::SetLEDNumber);
using ReadLEDNumberFn = decltype(&::ReadLEDNumber);
using GetLCD_StringFn = decltype(&::GetLCD_String);
using DetectOtherAccessoriesFn = decltype(&::DetectOtherAccessories);
using InitializeScanProfileListFn = decltype(&::InitializeScanProfileList);
using ReadScanProfileListInfoFn = decltype(&::ReadScanProfileListInfo);
using ReadScanProfileListFn = decltype(&::ReadScanProfileList);
using WriteScanProfileListFn = decltype(&::WriteScanProfileList);
using WriteNetworkValueFn = decltype(&::WriteNetworkValue);
using ReadNetworkValueFn = decltype(&::ReadNetworkValue);
using ScanToTestCommandFn = decltype(&::ScanToTestCommand);
using ReadScanToTestDataFn = decltype(&::ReadScanToTestData);
using ReadLearningStatusFn = decltype(&::ReadLearningStatus);
using SendLearningStatusFn = decltype(&::SendLearningStatus);
using EraseIRBaseValueFn = decltype(&::EraseIRBaseValue);
using ReadUltraSonicRawDataFn = decltype(&::ReadUltraSonicRawData);
using SendRawDataControlFn = decltype(&::SendRawDataControl);
using ShadingCalibrationFn = decltype(&::ShadingCalibration);
using ReadFlashRAMInfoFn = decltype(&::ReadFlashRAMInfo);
using ReadFlashRAMDataFn = decltype(&::ReadFlashRAMData);
using WriteFlashRAMDataFn = decltype(&::WriteFlashRAMData);
using SendControlRawDataFn = decltype(&::SendControlRawData);
using ReadRawDataFn = decltype(&::ReadRawData);
using GetRawDataInfoFn = decltype(&::GetRawDataInfo);
using ReadCaliFormatFn = decltype(&::ReadCaliFormat);
using ReadPRNURawFn = decltype(&::ReadPRNURaw);
using DetectFirmwareStatusFn = decltype(&::DetectFirmwareStatus);
using DownLoadFirmwareFn = decltype(&::DownLoadFirmware);
using ReadAsicRegisterFn = decltype(&::ReadAsicRegister);
using WriteAsicRegisterFn = decltype(&::WriteAsicRegister);
using SendAsicRegisterFn = decltype(&::SendAsicRegister);
using DoPaperFeedFn = decltype(&::DoPaperFeed);
using LeadingSideEdgeFn = decltype(&::LeadingSideEdge);
using SetConvolutionFn = decltype(&::SetConvolution);
using SetLCD_StringFn = decltype(&::SetLCD_String);
using SaveFirmDebugFn = decltype(&::SaveFirmDebug);
using SendOpticalUnitControlFn = decltype(&::SendOpticalUnitControl);

}  // namespace pw5150
