// The parameter exports: outside a job they store what the caller gives; during one they only compare and warn.
#include <cstring>

#include "calibration/calibration.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "device_session/export_frame.h"
#include "devices/engine_devices.h"
#include "job/scan_parameter_log.h"
#include "model/scanner.h"
#include "platform/export.h"
#include "pw5150/scan_job.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// Ceiling for the kept batch cache size: SetBatchScanParameter lowers any larger request to it and
// zeroes the high word, so the job's copy always fits in 32 bits.
constexpr std::uint32_t kMaximumCacheSize = 0x20000000;
// Ceiling that SetBatchScanParameter writes back into the caller's own record when its reference
// page count is larger.
constexpr std::uint32_t kMaximumReferencePages = 32;

// Every export below branches on this flag: while it is set, stored values stay as they are and a
// differing value is only logged.
bool InJob() { return Job().APJobWorking; }

// The caller's table for gamma table `index`, and for `second` too when one is given.
void ApplyGamma(const std::uint8_t* table, std::size_t index, int second) {
  // The compare comes first, so an identical table is accepted silently even during a job and does
  // not raise GammaChanged.
  GammaTable& current = Engine().gamma_tables[index];
  if (std::memcmp(current.data(), table, kGammaTableSize) == 0) return;
  if (InJob()) {
    LogMessage(1, "WARNING: GammaTable set different value in job");
    return;
  }
  std::memcpy(current.data(), table, kGammaTableSize);
  // A negative `second` means no partner table; the compare above checks only the first table,
  // never the partner.
  if (second >= 0) std::memcpy(Engine().gamma_tables[second].data(), table, kGammaTableSize);
  // Marks the tables for sending to the device again.
  Job().GammaChanged = true;
}

void ApplyGammaColour(const std::uint8_t* table, std::uint8_t color) {
  // Colour 2 writes tables 2 and 6 (2 + 4); colour 18 writes only table 6 (18 - 12).
  if (color >= 1 && color <= 3) ApplyGamma(table, color, color + 4);
  else ApplyGamma(table, color - 12u, -1);  // 17..19: the second tables 5..7
}

// Each batch field is cast to int for %d; called with "User" before the clamping and with "Driver"
// after it.
void LogBatch(const char* who, const BatchScanParameter& b) {
  LogMessage(1, " %s.dwReferencePageCount=%d", who, static_cast<int>(b.dwReferencePageCount));
  LogMessage(1, " %s.dwMaximumCachePage=%d", who, static_cast<int>(b.dwMaximumCachePage));
  LogMessage(1, " %s.dwMaximumCacheSize=%d", who, static_cast<int>(b.dwMaximumCacheSize));
  LogMessage(1, " %s.dwMaximumCacheSizeHighDWORD=%d", who, static_cast<int>(b.dwMaximumCacheSizeHighDWORD));
}

}  // namespace

}  // namespace pw::engine

using namespace pw::engine;

PW_EXPORT int PW_STDCALL SetScanParameter(const pw5150::ScanParameter* parameter) {
  ExportFrame frame("SetScanParameter");
  if (!parameter) {
    LogMessage(1, " no scan parameter record given");
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  // The compare and the stored value both use this one local copy of the caller's record.
  const ScanParameter record = *parameter;
  LogScanParameter("AP", record);
  ScanJobState& job = Job();
  if (InJob()) {
    // The whole record is compared byte for byte. In either branch nothing is stored, and the call
    // ends without a Fail.
    if (std::memcmp(&record, &job.APScanParameter, sizeof record) == 0) {
      LogMessage(1, "AP transfer same scan parameter, we bypass it");
    } else {
      LogMessage(1, "WARNING: AP transfer different scan parameter, we afread it will make error in the next steps.");
    }
    return frame.Finish();
  }
  // Outside a job, a failed lamp warm-up check returns before the record is stored, so the
  // previous APScanParameter stays.
  return RunDeviceExport(frame, [&](ExportFrame& f) {
    if (!CheckLampWarmUp(f.io())) return false;
    // Kept even when refused, so that a repeat during a job compares with what
    // the caller last gave; a job never starts on a refused record.
    job.APScanParameter = record;
    // A refused record still returns true from the lambda; the refusal is carried only by the
    // status pair that Fail sets.
    if (!CheckScanParameter(job.APScanParameter)) f.Fail(kPairParameter);
    return true;
  });
}

PW_EXPORT int PW_STDCALL SetGammaTable(const std::uint8_t* table, std::uint8_t color, int /*unused*/) {
  ExportFrame frame("SetGammaTable", " Color=%d", color);
  if (!table) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  // The loop adds 1..3 to the code, so the two all-colour codes must sit just below 1 and just
  // below 17 for ApplyGammaColour to get 1..3 or 17..19.
  if (color == pw5150::kGammaAllColours || color == pw5150::kGammaAllSecondTables) {
    for (std::uint8_t c = 1; c <= 3; ++c) ApplyGammaColour(table, static_cast<std::uint8_t>(color + c));
  } else if ((color >= 1 && color <= 3) || (color >= 17 && color <= 19)) {
    ApplyGammaColour(table, color);
  } else {
    // An unknown code is only logged; the call still ends without a Fail.
    LogMessage(1, "Illegal color =0x%x", color);
  }
  return frame.Finish();
}

PW_EXPORT int PW_STDCALL SetGamma16BitTable(const std::uint16_t* table, std::uint8_t color, int unused) {
  // A null table goes through SetGammaTable so that it fails the same way as the 8-bit call.
  if (!table) return SetGammaTable(nullptr, color, unused);
  // The high byte of each little-endian entry, whatever the host's order.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
  std::uint8_t narrow[kGammaTableSize];
  // Byte 2*i+1 is entry i's high byte: the entry 0x1234, stored as 34 12, becomes 0x12.
  for (std::size_t i = 0; i < kGammaTableSize; ++i) narrow[i] = bytes[2 * i + 1];
  return SetGammaTable(narrow, color, unused);
}

PW_EXPORT int PW_STDCALL TuneScanLength(std::uint16_t direction, std::uint16_t line, std::uint8_t portion) {
  ExportFrame frame("TuneScanLength");
  LogMessage(1, "Portion=%d Direction=%d line=%d", portion, direction, line);
  ScanJobState& job = Job();
  // A portion at or above kTunePortions (4) is neither stored nor compared.
  if (portion < kTunePortions) {
    if (InJob()) {
      if (job.TuneLines[portion] != line || job.TuneDirections[portion] != direction)
        LogMessage(1, "WARNING: AP set different value in job processing");
    } else {
      job.TuneLines[portion] = line;
      job.TuneDirections[portion] = direction;
    }
  }
  return frame.Finish();
}

PW_EXPORT int PW_STDCALL SwitchStrip(std::uint16_t color) {
  ExportFrame frame("SwitchStrip");
  LogMessage(1, " Color=%d", color);
  ScanJobState& job = Job();
  if (!InJob()) job.StripColor = color;
  else if (job.StripColor != color) LogMessage(1, "WARNING: AP set different switch Color");
  return frame.Finish();
}

// Logs its own entry and exit lines instead of using an ExportFrame; any non-zero mode turns the
// speed flag on.
PW_EXPORT int PW_STDCALL SetSpeedMode(std::uint8_t mode) {
  LogMessage(1, "=> SetSpeedMode Mode=%d", mode);
  CScanner* model = CurrentModel();
  int result = 1;
  if (model) {
    model->SetSpeedFlag(mode != 0);
  } else {
    // Without a current model it sets the not-connected pair and returns 0; otherwise it returns
    // 1.
    SetStatusPair(kPairNotConnected);
    result = 0;
  }
  LogMessage(1, "<= SetSpeedMode ret=%d", result);
  return result;
}

PW_EXPORT int PW_STDCALL SetBatchScanParameter(pw5150::BatchScanParameter* parameter) {
  ExportFrame frame("SetBatchScanParameter");
  // Unlike the scan parameter, this copy is replaced even while a job is open; a null record
  // resets it to defaults.
  BatchScanParameter& copy = Job().BatchScanParameterCopy;
  if (!parameter) {
    copy = BatchScanParameter{};
  } else {
    LogBatch("User", *parameter);
    copy = *parameter;
    // A request of 0x30000000 is kept as kMaximumCacheSize; smaller values pass unchanged.
    if (copy.dwMaximumCacheSize > kMaximumCacheSize) copy.dwMaximumCacheSize = kMaximumCacheSize;
    copy.dwMaximumCacheSizeHighDWORD = 0;
    if (parameter->dwReferencePageCount > kMaximumReferencePages)
      parameter->dwReferencePageCount = kMaximumReferencePages;
  }
  LogBatch("Driver", copy);
  return frame.Finish();
}
