// The READ(10)/SEND(10) data types and qualifiers that the engine uses.
#pragma once

#include <cstdint>

namespace pw::engine::data_type {

inline constexpr std::uint16_t kDefaultQualifier = 0x0A0D;

inline constexpr std::uint8_t kImage = 0x00;
inline constexpr std::uint8_t kDeviceStatusWord = 0x42;       // read 4 during a scan
inline constexpr std::uint8_t kImprinterText = 0x43;          // endorser channel only
inline constexpr std::uint8_t kImprinterCounter = 0x44;
inline constexpr std::uint8_t kImprinterSettings = 0x45;
inline constexpr std::uint8_t kImprinterStatus = 0x46;
inline constexpr std::uint8_t kImprinterExtra = 0x47;
inline constexpr std::uint8_t kCalibration = 0x60;            // read 32 format; send 4 zero bytes q 0 starts a step
inline constexpr std::uint8_t kAccessoryStatus = 0x64;        // read 8
inline constexpr std::uint8_t kNvmData = 0x69;                // read 128; q 240: OEM block of 160
inline constexpr std::uint8_t kFlashInfo = 0x6A;              // read 40
inline constexpr std::uint8_t kFlashData = 0x6B;              // read up to 32768 per command
inline constexpr std::uint8_t kCalibrationStepStatus = 0x6D;  // read 4
inline constexpr std::uint8_t kFlashInfo2 = 0x70;             // read 32
inline constexpr std::uint8_t kGammaTable = 0x81;
inline constexpr std::uint8_t kShading = 0x82;                // q 0, 1 or 2
inline constexpr std::uint8_t kColourMatrix = 0x83;           // send 18 q 0
inline constexpr std::uint8_t kNvmWrite = 0x85;               // send 128 q 0 or 2; q 240: OEM block of 160
inline constexpr std::uint8_t kFlashWrite = 0x86;
inline constexpr std::uint8_t kShadingControl = 0x88;
inline constexpr std::uint8_t kScanTimeRecord = 0x8B;         // read 128; send 128 q 0x0D0A
inline constexpr std::uint8_t kScanTimeData = 0x8C;
inline constexpr std::uint8_t kIntelligentMultifeed = 0x8D;
inline constexpr std::uint8_t kRawDataControl = 0x93;
inline constexpr std::uint8_t kScanTimeFlag = 0x97;
inline constexpr std::uint8_t kRawDataAnswer = 0x99;
inline constexpr std::uint8_t kRawImage = 0x9A;
inline constexpr std::uint8_t kBackgroundRaster = 0x9B;
inline constexpr std::uint8_t kUltrasonicRaw = 0x9C;
inline constexpr std::uint8_t kLamp = 0xA0;                   // read 1 status; send 1: on 1, off 0, dim 5
inline constexpr std::uint8_t kLedNumber = 0xA1;              // read 16
inline constexpr std::uint8_t kPowerSaveTime = 0xA2;
inline constexpr std::uint8_t kEraseInfraredBase = 0xA3;
inline constexpr std::uint8_t kLedNumberWrite = 0xA4;
inline constexpr std::uint8_t kResetIntelligentMultifeed = 0xA5;
inline constexpr std::uint8_t kProfileList = 0xA6;
inline constexpr std::uint8_t kNetworkValue = 0xA7;
inline constexpr std::uint8_t kDateTime = 0xA8;               // send 9; read 36 q 0: scan-to test command
inline constexpr std::uint8_t kPowerOffTime = 0xA9;           // send 2; read q 0: scan-to test data
inline constexpr std::uint8_t kLearningStatus = 0xAA;
inline constexpr std::uint8_t kSaveIntelligentMultifeed = 0xAB;
inline constexpr std::uint8_t kCalibrationPresence = 0xAD;    // read 64 default; read 2 q 4: skew information
inline constexpr std::uint8_t kScanTimeSettings = 0xC3;
inline constexpr std::uint8_t kTagged = 0xD2;

}  // namespace pw::engine::data_type
