// The read side of a scan as callers bind it: image reads, the page-end flag, MICR data and the background raster.
//
// The records these take are in pw5150/io_status2.h. A read answers 1 when its
// buffer is full and the job goes on, 0 after a failure (GetScannerStatus) or
// with a message to fetch (multifeed or skew; the job goes on).
#pragma once

#include <cstdint>

#include "pw5150/calling_convention.h"
#include "pw5150/io_status2.h"

namespace pw5150 {

}  // namespace pw5150

// Fills pBuffer (and pBufferRear for paired duplex) with dwBufferSize bytes.
PW5150_API int PW5150_CALL ReadScanEx2(pw5150::IOStatus2* status);
// dwBufferSize bytes of the front (or only) side; the first argument is not read.
PW5150_API int PW5150_CALL ReadScan(void* unused, std::uint8_t* buffer, std::uint32_t count);
// As ReadScan, and reports the page's bytes and whole lines in the record.
PW5150_API int PW5150_CALL ReadScanEx(pw5150::ScanBufferInfo* info);
// 1 once the current page has ended (later bytes are background padding).
PW5150_API int PW5150_CALL GetEOPStatus();
// The MICR record of the last sheet; the 80 characters go to info->pCharacters.
PW5150_API int PW5150_CALL GetMicrData(pw5150::T_MICR_DATA* info);
// The background lines of the current scan settings (front, then rear for
// duplex; the rear alone while a rear page is pending); starts the job when none runs.
PW5150_API int PW5150_CALL GetBackgroundRaster(std::uint8_t* buffer, std::uint32_t size);

namespace pw5150 {

using ReadScanEx2Fn = decltype(&::ReadScanEx2);
using ReadScanFn = decltype(&::ReadScan);
using ReadScanExFn = decltype(&::ReadScanEx);
using GetEOPStatusFn = decltype(&::GetEOPStatus);
using GetMicrDataFn = decltype(&::GetMicrData);
using GetBackgroundRasterFn = decltype(&::GetBackgroundRaster);

}  // namespace pw5150
