// The records and entry types of the alternative "CV" engine interface.
//
// Every call answers 0 on success. The records are byte-packed and hold no
// pointers, so both widths share their layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace pw::isis {

#pragma pack(push, 1)
struct CvAbilityRecord {
  std::uint16_t Version;
  std::uint16_t Size;
  char VendorName[24];
  char ModelName[24];
  char ProductName[24];
  char FirmwareVersion[16];
  char PortName[16];
  std::uint16_t BaseRes;  // unit of the sizes below, dpi
  std::uint16_t FlatbedMaxWidth;
  std::uint16_t FlatbedMaxLength;
  std::uint16_t ADFMaxWidth;
  std::uint16_t ADFMaxLength;
  std::uint16_t TransparencyMaxWidth;
  std::uint16_t TransparencyMaxLength;
  std::uint32_t LongPageLength;
  std::uint16_t ImageType;  // bit 0x80: colour
  std::uint16_t DeviceType;
  std::uint32_t ScanMethod;  // bit 0x80 flatbed
  std::uint16_t OpticalRes;
  std::uint32_t YCbCrCapability;
  std::uint32_t ScannerCapability0;
  std::uint8_t LineartPixelBound;
  std::uint8_t HalftonePixelBound;   // line art with halftone mode 1
  std::uint8_t DiffusionPixelBound;  // line art with halftone mode 5
  std::uint8_t GrayPixelBound;
  std::uint8_t ColorPixelBound;
  std::uint8_t Gray4PixelBound;
  std::uint8_t Reserved[70];
};

struct DeviceParameter {
  std::uint16_t Version;  // 200
  std::uint16_t Size;     // 116
  std::uint16_t BaseRes;  // 300
  std::uint32_t Left;
  std::uint32_t Top;
  std::uint32_t Width;
  std::uint32_t Length;
  std::uint16_t XRes;
  std::uint16_t YRes;
  std::uint32_t PixelNum;
  std::uint32_t LineNum;
  std::uint32_t BytesPerLine;
  std::uint8_t ScanMode;
  std::uint8_t ScanMethod;
  std::uint8_t BitsPerPixel;
  std::uint8_t SpeedMode;
  std::uint8_t ColorFilter;
  std::uint8_t Invert;
  std::uint8_t CtrlMode;
  std::uint8_t JobPages;
  std::uint32_t DetectFeedLength;
  std::uint8_t Reserved1[23];
  std::uint8_t Byte73;  // 128
  std::uint8_t Reserved2[42];
};
#pragma pack(pop)
static_assert(sizeof(CvAbilityRecord) == 220);
static_assert(sizeof(DeviceParameter) == 116);
static_assert(offsetof(DeviceParameter, Byte73) == 73);

// The image callback: (two ignored, data, byte count, two ignored, status) -> status.
using CvImageCallbackFn = std::int32_t(PW_STDCALL*)(std::uint32_t, std::uint32_t, const std::uint8_t* data,
                                                    std::uint32_t count, std::uint32_t, std::uint32_t,
                                                    std::int32_t status);

using CVInitializeDriverFn = std::int32_t(PW_STDCALL*)(std::uint32_t session);
using CVTerminateDriverFn = std::int32_t(PW_STDCALL*)(std::uint32_t session);
using CVInitializeDeviceFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, std::uint32_t zero, const char* device);
using CVTerminateDeviceFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device);
// *ability: 220 bytes of CvAbilityRecord followed by one 32-bit value, the library's.
using CVGetDeviceAbilityFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device,
                                                       const void** ability);
using CVSensorStatusFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device, std::uint8_t* status,
                                                   std::uint8_t* paper, std::uint32_t zero);
using CVSetParameterFn = std::int32_t(PW_STDCALL*)(const DeviceParameter* parameter);
using CVSetGammaFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device, const std::uint8_t* table,
                                               std::uint32_t entries, std::uint32_t bits, std::uint32_t channel,
                                               std::uint32_t zero);
using CVStartJobFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device);
using CVStopJobFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device);
using CVStartScanFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device,
                                                CvImageCallbackFn callback, std::uint32_t zero);
using CVStopScanFn = std::int32_t(PW_STDCALL*)(std::uint32_t session, const char* device, std::uint32_t zero);

}  // namespace pw::isis
