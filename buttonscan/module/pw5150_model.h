// The PW5150's values for the button-scan module: names, hardware id, limits and the defaults record.
#pragma once

#include <cstdint>

#include "qppw5150/hardware_interface.h"

namespace pw::qppw5150::model {

inline constexpr const char16_t* kModelName = u"Quillon Pagewell 5150";
// "USB\VID_vvvv&PID_pppp" of the scanner (the simulated one answers to the same ids).
inline constexpr const char* kHardwareId = "USB\\VID_F0E5&PID_5150";
inline constexpr const char16_t* kImageCaps =
    u"DUPLEX,MOIRE,INVERT,MULTITWAIN,CUSTOMDSDATA,CHANNELID,MULTISCANNER,FLIPBACKSIDE";
inline constexpr std::int32_t kMinWidth = 350;
inline constexpr std::int32_t kMinHeight = 350;
inline constexpr std::int32_t kMinAdfLongDocLimit = 14000;

constexpr _QPSCANINFO Defaults() {
  _QPSCANINFO info{};
  info.Flatbed = 1;
  info.ADF = 2;
  info.OpticalXResolution = info.OpticalYResolution = 600;
  info.MaxBitDepthPerPixel = 16;
  info.BedWidth = 8500;
  info.BedHeight = 11692;
  info.ADFBedWidth = 8550;
  info.ADFBedHeight = 38000;
  info.ADFMaxPages = 50;
  info.SupportedDataTypes = 0x28202807;
  info.WidthPixels = 1700;
  info.WidthBytes = 213;
  info.Lines = 2200;
  info.DataType = QPSCANMODE_BITONAL;
  info.PixelBits = 1;
  info.Intensity = info.Contrast = info.Threshold = 50;
  info.Xresolution = info.Yresolution = 200;
  info.RedGamma = info.GreenGamma = info.BlueGamma = 185;
  info.Window = {0, 0, 1700, 2200};
  info.ScanHardware = QPSCANHRDW_FLATBED;
  info.RawPixelOrder = 1;
  info.bNeedDataAlignment = 1;
  info.MaxBufferSize = 64000;
  return info;
}

}  // namespace pw::qppw5150::model
