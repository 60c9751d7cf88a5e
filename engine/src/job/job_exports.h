// The scan-job exports of the engine (their bodies are the job control's).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/scan_parameter.h"

extern "C" {
// C linkage keeps these names unmangled, and job_exports.cpp checks each signature against the
// pw5150 function-pointer types.
int PW_STDCALL SetScanParameter(const pw5150::ScanParameter* parameter);
int PW_STDCALL SetGammaTable(const std::uint8_t* table, std::uint8_t color, int unused);
int PW_STDCALL SetGamma16BitTable(const std::uint16_t* table, std::uint8_t color, int unused);
int PW_STDCALL TuneScanLength(std::uint16_t direction, std::uint16_t line, std::uint8_t portion);
int PW_STDCALL SwitchStrip(std::uint16_t color);
int PW_STDCALL SetSpeedMode(std::uint8_t mode);
int PW_STDCALL SetBatchScanParameter(pw5150::BatchScanParameter* parameter);

// Queries usable with or without a job; defined in feeder_status_exports.cpp.
int PW_STDCALL GetADFStatus(std::uint8_t* status);
int PW_STDCALL GetImprinterStatus(std::uint8_t* status);

// Call order as the job control uses it: StartScanJob, then StartScan and StopScan for each page,
// then EndScanJob; DoCancel may come between.
int PW_STDCALL StartScanJob();
int PW_STDCALL StartScan();
int PW_STDCALL StopScan();
int PW_STDCALL DoCancel();
int PW_STDCALL EndScanJob();
}
