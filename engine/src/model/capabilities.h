// The capability numbers a model lists and the engine tests, each named for what it changes.
#pragma once

#include <cstdint>

namespace pw::engine {

// Models with a YCC-capable image path.
inline constexpr std::uint32_t kCapabilityYccPath1 = 1;
inline constexpr std::uint32_t kCapabilityYccPath2 = 2;
inline constexpr std::uint32_t kCapabilityYccPath3 = 3;
inline constexpr std::uint32_t kCapabilityYccPath4 = 4;
inline constexpr std::uint32_t kCapabilityYccPath7 = 7;
inline constexpr std::uint32_t kYccPathCapabilities[] = {kCapabilityYccPath7, kCapabilityYccPath1, kCapabilityYccPath2,
                                                          kCapabilityYccPath3, kCapabilityYccPath4};

inline constexpr std::uint32_t kCapabilityYccIdentityGamma = 6;       // YCC scans send identity tables
inline constexpr std::uint32_t kCapabilityNvmQualifier2 = 8;          // NVM writes carry qualifier 2
inline constexpr std::uint32_t kCapabilityBackgroundLinesReset = 9;   // with INQUIRY byte 95 bit 2
inline constexpr std::uint32_t kCapabilityCalibration = 11;           // calibrate before the scan
inline constexpr std::uint32_t kCapabilityContinuousScan = 12;        // the device scans continuously
inline constexpr std::uint32_t kCapabilityNextPageAfterOneRead = 13;  // the reader moves on after one read
inline constexpr std::uint32_t kCapabilityEarlyFeederBackground = 14; // feeder background before the window
inline constexpr std::uint32_t kCapabilityRearSendsBothSides = 15;    // a rear feeder scan transfers both sides
inline constexpr std::uint32_t kCapabilityWindowPerSheet = 16;        // window, calibration and matrix per sheet
inline constexpr std::uint32_t kCapabilityColorMatrix = 17;           // send the colour matrix for every mode
inline constexpr std::uint32_t kCapabilityReadyAfterEdges = 18;       // TestUnitReady after the edge data
inline constexpr std::uint32_t kCapabilityNvmQualifier0 = 19;         // NVM writes carry qualifier 0
inline constexpr std::uint32_t kCapabilityScanPixelWidth = 20;        // background width from the scan's pixels
inline constexpr std::uint32_t kCapabilitySheetInPlace = 21;          // the next sheet starts where it lies
inline constexpr std::uint32_t kCapabilityEndEverySheet = 22;         // every sheet ends its pass
inline constexpr std::uint32_t kCapabilityDeMux = 23;                 // the device interleaves the sides
inline constexpr std::uint32_t kCapabilityDuplexOption = 24;          // interleaving with the duplex option
inline constexpr std::uint32_t kCapabilityBatchFlag = 25;             // the start of a sheet carries the batch flag
inline constexpr std::uint32_t kCapabilityPerChannelShading = 26;
inline constexpr std::uint32_t kCapabilityFilterShading = 27;
inline constexpr std::uint32_t kCapabilityThreeFilterGamma = 28;      // stored tables for the three filters
inline constexpr std::uint32_t kCapabilityFixedPixelBounds = 29;      // pixel alignment fixed, not from INQUIRY
inline constexpr std::uint32_t kCapabilityNvmCopy = 30;
inline constexpr std::uint32_t kCapabilityDriverHalftone = 31;        // the driver halftones and diffuses
inline constexpr std::uint32_t kCapabilityWholeContinuousTransfer = 32;
inline constexpr std::uint32_t kCapabilityNoLineartInvert = 34;
inline constexpr std::uint32_t kCapabilityMultifeedForwarding = 35;
inline constexpr std::uint32_t kCapabilityUsbPortText = 36;           // the port reads "USB"
inline constexpr std::uint32_t kCapabilityRawDataMode = 37;           // raw-data control replaces shading and flash
inline constexpr std::uint32_t kCapabilityNoRemainderPacket = 38;
inline constexpr std::uint32_t kCapabilityDriverErrorDiffusion = 39;
inline constexpr std::uint32_t kCapabilityNoNvmName = 40;             // no NVM formal name to read
inline constexpr std::uint32_t kCapabilityNoReleaseLink = 41;
inline constexpr std::uint32_t kCapabilityInquiryRetry = 42;
inline constexpr std::uint32_t kCapabilityNoCalibration = 43;
inline constexpr std::uint32_t kCapabilityColorGamma = 44;
inline constexpr std::uint32_t kCapabilityNoPairedSides = 45;
inline constexpr std::uint32_t kCapabilityAdfAccessory = 46;          // the feeder is an accessory
inline constexpr std::uint32_t kCapabilityInquiryByte96 = 49;         // INQUIRY byte 96 carries two flags
inline constexpr std::uint32_t kCapabilityWholeDeMuxReads = 50;
inline constexpr std::uint32_t kCapabilityNoExtBit5Flag = 51;
inline constexpr std::uint32_t kCapabilityPerSideLineCount = 52;
inline constexpr std::uint32_t kCapabilityContinuousWindowFlag = 53;
inline constexpr std::uint32_t kCapabilitySpeedFromExtBit14 = 54;
inline constexpr std::uint32_t kCapabilityOemBlock = 56;
inline constexpr std::uint32_t kCapabilityErrorDiffusionOnly = 57;    // one diffusion, no halftones
inline constexpr std::uint32_t kCapabilityHalftoneOnly = 58;          // five halftones, no diffusion
inline constexpr std::uint32_t kCapabilityDateTime = 59;              // the device keeps a clock
inline constexpr std::uint32_t kCapabilityScanToTest = 60;            // the device answers scan-to tests
inline constexpr std::uint32_t kCapabilityInvertPadding = 61;
inline constexpr std::uint32_t kCapabilityShortTimers = 62;

}  // namespace pw::engine
