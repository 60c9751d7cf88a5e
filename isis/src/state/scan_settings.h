// ScanSettings: the page settings the driver keeps for the whole process, and their defaults.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace pw::isis {

// Delivered and scanned line sizes of the current page.
struct PageGeometry {
  std::uint32_t ScanPixels = 0;
  std::uint32_t OutPixels = 0;
  std::uint32_t ScanBytesPerLine = 0;
  std::uint32_t OutBytesPerLine = 0;
  std::uint32_t ScanLinesLeft = 0;
  std::uint32_t OutLines = 0;
  std::uint32_t StripLines = 0;
  std::uint32_t LinesDone = 0;
};

// Tone parameters of one channel: percentages (100 neutral), white and black point, gamma x100.
struct ChannelTone {
  std::uint8_t Brightness = 100;
  std::uint8_t Contrast = 100;
  std::uint8_t Highlight = 255;
  std::uint8_t Shadow = 0;
  std::uint16_t Gamma = 100;
};

// The four 256-byte tone tables (master, red, green, blue).
using ToneTable = std::array<std::uint8_t, 256>;

struct ScanSettings {
  std::string LanguageSection;  // advui.ini section of the current language
  std::string AdvUiPath;
  std::string ErrStringPath;
  std::int32_t PageCounter = 1;
  std::uint8_t SharpenMode = 0;
  std::uint8_t DescreenMode = 0;
  std::uint8_t ColorFilter = 2;  // 0 none, 1 red, 2 green, 3 blue
  std::uint8_t ImageType = 0;
  std::uint16_t XRes = 300;
  std::uint16_t YRes = 300;
  std::uint8_t MasterBrightness = 100;
  std::uint8_t MasterContrast = 100;
  std::uint8_t MasterHighlight = 255;
  std::uint8_t MasterShadow = 0;
  std::uint16_t MasterGamma = 180;
  ChannelTone Red, Green, Blue;
  std::uint8_t HalftonePattern = 0;
  std::uint16_t WindowLeft = 0;
  std::uint16_t WindowTop = 0;
  std::uint16_t WindowWidth = 2550;
  std::uint16_t WindowLength = 3300;
  std::uint8_t ScanSource = 2;  // 1 feeder front, 2 flatbed, 8 feeder duplex
  std::uint32_t InvertImage = 0;
  std::uint8_t OutputBits = 1;
  PageGeometry Geometry;
  std::uint32_t Functions = 0;
  std::array<std::unique_ptr<ToneTable>, 4> GammaBuffers;  // allocated at driver start
  std::uint8_t UltrasonicDetect = 0;
  std::uint32_t PixelPerLine = 2544;
  std::uint32_t ScanLine = 3300;
  std::uint8_t Halftone = 0;
  std::uint32_t MaxWidth = 0;   // the scan area's maximum width and length (1/300 inch)
  std::uint32_t MaxLength = 0;
  std::string ModelKey;         // the engine's model name, kept at driver start
};

}  // namespace pw::isis
