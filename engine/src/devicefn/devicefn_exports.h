// The exports of the small device functions (lamp, power, buttons, panel, profiles, network, scan-to, raw and flash data).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/device_functions.h"

extern "C" {
// Lamp and power.
int PW_STDCALL GetLightStatus(std::uint8_t* status);
// Declared with C linkage and PW_STDCALL, like every export in this block.
int PW_STDCALL LampOn();
int PW_STDCALL LampOff();
int PW_STDCALL LampDim();
int PW_STDCALL SetPowerSaveTime(std::uint16_t minutes);
// SetPowerSavingTime calls SetPowerSaveTime and repeats its failure pair in its own frame.
int PW_STDCALL SetPowerSavingTime(std::uint16_t minutes);
int PW_STDCALL SendPowerOffTime(std::uint16_t minutes);
// Sends the local time read at the moment of the call.
int PW_STDCALL SendDateTime();

// Buttons and panel.
int PW_STDCALL InitialButton(pw5150::ButtonInfo* info);
int PW_STDCALL ReadPushButton(pw5150::ButtonStatus* status);
int PW_STDCALL SetLEDNumber(std::uint8_t number);
int PW_STDCALL ReadLEDNumber(std::uint8_t* number);

// Profiles and network values.
int PW_STDCALL InitializeScanProfileList();
// On success, the three 32-bit fields of info are in host order.
int PW_STDCALL ReadScanProfileListInfo(pw5150::ScanProfileListInfo* info);
// The size is passed to the device read unchanged.
int PW_STDCALL ReadScanProfileList(void* buffer, std::uint32_t size);
int PW_STDCALL WriteScanProfileList(const void* data, std::uint32_t size);
// The type selects the network value; the length is passed through as given.
int PW_STDCALL WriteNetworkValue(std::uint16_t type, std::uint32_t length, const void* data);
int PW_STDCALL ReadNetworkValue(std::uint16_t type, std::uint32_t length, void* buffer);

// Scan-to, learning and infrared transfers.
int PW_STDCALL ScanToTestCommand(void* command);
// Models without the scan-to test answer success with the buffer untouched.
int PW_STDCALL ReadScanToTestData(std::uint32_t size, void* buffer);
int PW_STDCALL ReadLearningStatus(std::uint32_t size, void* buffer);
int PW_STDCALL SendLearningStatus(std::uint32_t size, const void* data);
// Clears the infrared base by sending 8 zero bytes.
int PW_STDCALL EraseIRBaseValue();
// Zeroes size bytes of buffer before the transfer.
int PW_STDCALL ReadUltraSonicRawData(void* buffer, std::uint32_t size);

// Raw data and flash.
int PW_STDCALL SendRawDataControl(const pw5150::RawDataControl* control);
// Uses the control stored by SendRawDataControl.
int PW_STDCALL ShadingCalibration(std::uint8_t mode);
// In raw-data mode it fills info without the device.
int PW_STDCALL ReadFlashRAMInfo(pw5150::FlashRAMInfo* info);
// The third argument is ignored.
int PW_STDCALL ReadFlashRAMData(void* buffer, std::uint32_t size, std::uint32_t unused);
int PW_STDCALL WriteFlashRAMData(const void* data, std::uint32_t length, std::uint8_t type);
// Needs both pointers: a 16-byte block and a 32-byte reply buffer.
int PW_STDCALL SendControlRawData(const void* block, void* reply);
// Packing of sensor planes depends on the block last sent by SendControlRawData.
int PW_STDCALL ReadRawData(void* buffer, std::uint32_t size);

// Exports that only log and answer a constant.
int PW_STDCALL GetRawDataInfo(void* a);
int PW_STDCALL ReadCaliFormat(void* a);
int PW_STDCALL ReadPRNURaw(void* a, void* b);
int PW_STDCALL DetectFirmwareStatus(void* a);
int PW_STDCALL DownLoadFirmware(void* a);
int PW_STDCALL ReadAsicRegister(std::uint32_t a, void* b);
int PW_STDCALL WriteAsicRegister(std::uint32_t a, std::uint32_t b);
int PW_STDCALL SendAsicRegister(std::uint32_t a, std::uint32_t b);
int PW_STDCALL DoPaperFeed();
int PW_STDCALL LeadingSideEdge(void* a, void* b);
int PW_STDCALL SetConvolution(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                              std::uint32_t f);
int PW_STDCALL SetLCD_String(const char* first, const char* second);
int PW_STDCALL SaveFirmDebug();
int PW_STDCALL SendOpticalUnitControl(std::uint32_t a);
int PW_STDCALL CheckPushButton(void* a);
int PW_STDCALL ResetPushButton();
int PW_STDCALL FlatbedTransLightSwitch(std::uint32_t on);
int PW_STDCALL GetLCD_String(char* first, char* second);
// The size here is 16 bits wide, unlike the 32-bit sizes of the transfer exports above.
int PW_STDCALL DetectOtherAccessories(void* buffer, std::uint16_t size);
}
