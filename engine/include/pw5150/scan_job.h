// The engine's scan-job exports as callers bind them: scan parameters, gamma tables, feeder status, and the job and page steps.
//
// A caller drives a sheet with StartScanJob (once per job), the parameter
// exports, StartScan, the read exports until the page is delivered, and
// StopScan; EndScanJob closes a job still open. While a job runs the
// parameter exports change nothing: they compare and log a warning.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/scan_parameter.h"

namespace pw5150 {

// SetGammaTable colours: 0 = red, green and blue; 1..3 one channel (and its
// second table); 16 = the second tables of all three; 17..19 one of them.
inline constexpr std::uint8_t kGammaAllColours = 0;
inline constexpr std::uint8_t kGammaAllSecondTables = 16;

using SetScanParameterFn = int(PW_STDCALL*)(const ScanParameter* parameter);
using SetGammaTableFn = int(PW_STDCALL*)(const std::uint8_t* table, std::uint8_t color, int unused);
// 256 little-endian 16-bit entries; their high bytes become the table.
using SetGamma16BitTableFn = int(PW_STDCALL*)(const std::uint16_t* table, std::uint8_t color, int unused);
// Portions 0..3; the device takes 0 with 3 and 1 with 2.
using TuneScanLengthFn = int(PW_STDCALL*)(std::uint16_t direction, std::uint16_t line, std::uint8_t portion);
using SwitchStripFn = int(PW_STDCALL*)(std::uint16_t color);
using SetSpeedModeFn = int(PW_STDCALL*)(std::uint8_t mode);
// Clamps the caller's dwReferencePageCount to 32; null clears the engine's copy.
using SetBatchScanParameterFn = int(PW_STDCALL*)(BatchScanParameter* parameter);

// Bit 0 of the status: paper in the feeder.
using GetADFStatusFn = int(PW_STDCALL*)(std::uint8_t* status);
using GetImprinterStatusFn = int(PW_STDCALL*)(std::uint8_t* status);

using StartScanJobFn = int(PW_STDCALL*)();
using StartScanFn = int(PW_STDCALL*)();
// 0 also when the page ended with a message (multifeed, skew) the caller is to fetch.
using StopScanFn = int(PW_STDCALL*)();
using DoCancelFn = int(PW_STDCALL*)();
using EndScanJobFn = int(PW_STDCALL*)();

}  // namespace pw5150
