// The internal steps of scan job control around a page and a job (the job exports call them).
#pragma once

#include <cstdint>

#include "model/scan_parameter.h"

namespace pw::engine {

// The checks a ScanParameter passes before a job may use it; logs the first
// failed rule as "Check Scan Parameter error = %s".
bool CheckScanParameter(const ScanParameter& p);

// Builds the job: device lock, adjusted parameters, layout, chains, budget,
// buffer, pipes, threads. 1 when the I/O thread runs; 0 with the status pair set.
int StartJob();
// Run by StartScan for every page.
int StartPage();
// Run by StopScan: drains the page's packets and decides whether the job goes on.
int EndPage();
// Undoes StartJob: ends the threads, then frees what they used, releases the lock.
int EndJob();

// LoadScannerData: the application's stored record is gone with the old scanner.
void ClearApplicationScanParameter();

// Hands the engine's life cycle the job's reset, end and release steps.
void InstallScanJobHooks();

}  // namespace pw::engine
