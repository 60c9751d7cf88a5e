// The read exports of a scan, for the engine's own callers and tests.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/io_status2.h"

extern "C" {
int PW_STDCALL ReadScanEx2(pw5150::IOStatus2* status);
int PW_STDCALL ReadScan(void* unused, std::uint8_t* buffer, std::uint32_t count);
int PW_STDCALL ReadScanEx(pw5150::ScanBufferInfo* info);
int PW_STDCALL GetEOPStatus();
int PW_STDCALL GetMicrData(pw5150::T_MICR_DATA* info);
}
