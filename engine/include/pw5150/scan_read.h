// The read side of a scan as callers bind it: image reads, the page-end flag, MICR data and the background raster.
//
// The records these take are in pw5150/io_status2.h. A read answers 1 when its
// buffer is full and the job goes on, 0 after a failure (GetScannerStatus) or
// with a message to fetch (multifeed or skew; the job goes on).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/io_status2.h"

namespace pw5150 {

// Fills pBuffer (and pBufferRear for paired duplex) with dwBufferSize bytes.
using ReadScanEx2Fn = int(PW_STDCALL*)(IOStatus2* status);
// dwBufferSize bytes of the front (or only) side; the first argument is not read.
using ReadScanFn = int(PW_STDCALL*)(void* unused, std::uint8_t* buffer, std::uint32_t count);
// As ReadScan, and reports the page's bytes and whole lines in the record.
using ReadScanExFn = int(PW_STDCALL*)(ScanBufferInfo* info);
// 1 once the current page has ended (later bytes are background padding).
using GetEOPStatusFn = int(PW_STDCALL*)();
// The MICR record of the last sheet; the 80 characters go to info->pCharacters.
using GetMicrDataFn = int(PW_STDCALL*)(T_MICR_DATA* info);
// The background lines of the current scan settings (front, then rear for
// duplex; the rear alone while a rear page is pending); starts the job when none runs.
using GetBackgroundRasterFn = int(PW_STDCALL*)(std::uint8_t* buffer, std::uint32_t size);

}  // namespace pw5150
