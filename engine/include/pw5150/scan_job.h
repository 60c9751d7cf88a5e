// The engine's scan-job exports as callers bind them: scan parameters, gamma tables, feeder status, and the job and page steps.
//
// A caller drives a sheet with StartScanJob (once per job), the parameter
// exports, StartScan, the read exports until the page is delivered, and
// StopScan; EndScanJob closes a job still open. While a job runs the
// parameter exports change nothing: they compare and log a warning.
#pragma once

#include <cstdint>

#include "pw5150/calling_convention.h"
#include "pw5150/scan_parameter.h"

namespace pw5150 {

// SetGammaTable colours: 0 = red, green and blue; 1..3 one channel (and its
// second table); 16 = the second tables of all three; 17..19 one of them.
inline constexpr std::uint8_t kGammaAllColours = 0;
inline constexpr std::uint8_t kGammaAllSecondTables = 16;

}  // namespace pw5150

PW5150_API int PW5150_CALL SetScanParameter(const pw5150::ScanParameter* parameter);
PW5150_API int PW5150_CALL SetGammaTable(const std::uint8_t* table, std::uint8_t color, int unused);
// 256 little-endian 16-bit entries; their high bytes become the table.
PW5150_API int PW5150_CALL SetGamma16BitTable(const std::uint16_t* table, std::uint8_t color, int unused);
// Portions 0..3; the device takes 0 with 3 and 1 with 2.
PW5150_API int PW5150_CALL TuneScanLength(std::uint16_t direction, std::uint16_t line, std::uint8_t portion);
PW5150_API int PW5150_CALL SwitchStrip(std::uint16_t color);
PW5150_API int PW5150_CALL SetSpeedMode(std::uint8_t mode);
// Clamps the caller's dwReferencePageCount to 32; null clears the engine's copy.
PW5150_API int PW5150_CALL SetBatchScanParameter(pw5150::BatchScanParameter* parameter);

// Bit 0 of the status: paper in the feeder.
PW5150_API int PW5150_CALL GetADFStatus(std::uint8_t* status);
PW5150_API int PW5150_CALL GetImprinterStatus(std::uint8_t* status);

PW5150_API int PW5150_CALL StartScanJob();
PW5150_API int PW5150_CALL StartScan();
// 0 also when the page ended with a message (multifeed, skew) the caller is to fetch.
PW5150_API int PW5150_CALL StopScan();
PW5150_API int PW5150_CALL DoCancel();
PW5150_API int PW5150_CALL EndScanJob();

namespace pw5150 {

using SetScanParameterFn = decltype(&::SetScanParameter);
using SetGammaTableFn = decltype(&::SetGammaTable);
using SetGamma16BitTableFn = decltype(&::SetGamma16BitTable);
using TuneScanLengthFn = decltype(&::TuneScanLength);
using SwitchStripFn = decltype(&::SwitchStrip);
using SetSpeedModeFn = decltype(&::SetSpeedMode);
using SetBatchScanParameterFn = decltype(&::SetBatchScanParameter);
using GetADFStatusFn = decltype(&::GetADFStatus);
using GetImprinterStatusFn = decltype(&::GetImprinterStatus);
using StartScanJobFn = decltype(&::StartScanJob);
using StartScanFn = decltype(&::StartScan);
using StopScanFn = decltype(&::StopScan);
using DoCancelFn = decltype(&::DoCancel);
using EndScanJobFn = decltype(&::EndScanJob);

}  // namespace pw5150
