// ScanBackground: a short scan of the empty paper path with a window of its own, before the page.
#include <cstdio>
#include <cstring>

#include "background/background_attempt.h"
#include "background/background_raster.h"
#include "background/background_signal.h"
#include "calibration/calibration.h"
#include "debug_log/debug_log.h"
#include "model/capabilities.h"
#include "model/inquiry_view.h"
#include "model/scanner.h"
#include "scan/scan_job_state.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// The SET WINDOW data is an 8-byte header whose byte 7 gives the descriptor length, followed by
// the descriptor from byte 8.
constexpr std::size_t kSetWindowSize = 79;
constexpr std::uint16_t kBackgroundExtMask = 0x9638;

// Methods 1, 4 and 5 are replaced by 11, 13 and 12 for the background scan. Any other method is
// kept as it is.
std::uint8_t BackgroundMethod(std::uint8_t method) {
  switch (method) {
    case 1: return 11;
    case 4: return 13;
    case 5: return 12;
    default: return method;
  }
}

// The window starts from the job's parameters but spans the full inquiry width from left 0. It
// takes a.width pixels and byBackgroundLines lines, with one page and no batch. Only the
// ExtScanParam bits in kBackgroundExtMask survive.
ScanParameter BackgroundWindow(const BackgroundAttempt& a) {
  ScanParameter w = a.scan;
  w.Left = 0;
  w.Width = InquiryWord(85);
  w.PixelNum = static_cast<std::uint16_t>(a.width);
  w.LineNum = a.scan.byBackgroundLines;
  w.HiWordLineNum = 0;
  w.ExtScanParam = static_cast<std::uint16_t>(w.ExtScanParam & kBackgroundExtMask);
  w.byBackgroundLines = 0;
  w.byPagesThisJob = 1;
  w.EnableBatchScan = 0;
  w.ScanMethod = BackgroundMethod(w.ScanMethod);
  return w;
}

// SET WINDOW is skipped only when the window equals the last one sent, compared byte for byte, and
// inquiry byte 50 has bit 0x02 set. A sent window is recorded for the next comparison.
bool SendWindow(BackgroundAttempt& a, const ScanParameter& window) {
  ScanJobState& job = *a.job;
  if (job.LastWindowValid && std::memcmp(&window, &job.LastWindowParameter, sizeof window) == 0 &&
      (InquiryByte(50) & 0x02) != 0) {
    return true;
  }
  std::uint8_t data[kSetWindowSize] = {};
  data[6] = 0;
  data[7] = static_cast<std::uint8_t>(kWindowDescriptorSize);
  WindowDescriptor descriptor{};
  a.model->GetWindowDescriptor(descriptor, window);
  std::memcpy(data + 8, descriptor.data(), descriptor.size());
  LogMessage(1, "Dump Window Descriptor");
  HexDump(1, data, sizeof data);
  LogMessage(1, "Scan Background:Set Window");
  if (!a.io->SetWindow(data, sizeof data)) return false;
  job.LastWindowParameter = window;
  job.LastWindowValid = true;
  return true;
}

// The steps run in order: calibration when the model has that capability, then the colour matrix
// for YCC or models with a matrix capability, then gamma. ResetBackground sets GammaChanged, so
// gamma is sent again after a reset even when the device would keep it.
bool SendTables(BackgroundAttempt& a, const ScanParameter& window) {
  ScanJobState& job = *a.job;
  if (a.model->HasCapability(kCapabilityCalibration) && !DoCalibration(*a.io, *a.model, job, window)) return false;
  const bool matrix = a.scan.ScanMode == pw5150::kScanModeYcc || a.model->HasCapability(kCapabilityColorMatrix);
  if (matrix && !SendColorMatrix(*a.io, *a.model, job)) return false;
  // Gamma is skipped only when it was already sent, nothing changed it since, and inquiry byte 50
  // has bit 0x04 set.
  if (job.GammaSent && !job.GammaChanged && (InquiryByte(50) & 0x04) != 0) return true;
  LogMessage(1, "Scan background:Send Gamma");
  if (!SendSetupGammaTables(*a.io, *a.model, job)) return false;
  job.GammaSent = true;
  return true;
}

// RESERVE UNIT, SCAN, the image, RELEASE UNIT; a reserved unit is released on every path.
bool ScanLines(BackgroundAttempt& a) {
  if (!AllocateReadData(a)) return false;
  LogMessage(1, "Scan background: Reserve Unit");
  if (!a.io->ReserveUnit()) return false;
  bool ok = true;
  LogMessage(1, "Scan Background: Start Scan");
  if (!a.io->Scan(a.model->GetScanStartFlag(), false)) ok = false;
  std::uint32_t got = 0;
  const auto side = static_cast<std::uint32_t>(a.read_size);
  if (ok) {
    std::uint8_t* base = a.data.data();
    // There are four layouts. Duplex formats 0 and 4 read front and rear into separate halves of
    // side bytes each. Other duplex formats read the whole buffer through the front pointer.
    // Rear-only reads pass the buffer as the rear destination. Single-sided reads pass it as the
    // front.
    if (a.two_sides && (a.duplex_format == 0 || a.duplex_format == 4)) {
      ok = a.io->ReadImage(base, base + side, side, data_type::kImage, &got);
    } else if (a.two_sides) {
      ok = a.io->ReadImage(base, nullptr, static_cast<std::uint32_t>(a.data.size()), data_type::kImage, &got);
    } else if (a.rear_only) {
      ok = a.io->ReadImage(nullptr, base, side, data_type::kImage, &got);
    } else {
      ok = a.io->ReadImage(base, nullptr, side, data_type::kImage, &got);
    }
    if (!ok) LogMessage(1, "Scan background: read failed (%u)", a.io->error());
  }
  // The unit goes back even after a failure; the first failure is the one reported.
  const std::uint32_t error = a.io->error();
  // ReleaseUnit can leave its own error number on the transport, so the one saved above is put
  // back when the scan had already failed.
  const bool released = a.io->ReleaseUnit(0);
  if (!ok) a.io->set_error(error);
  // Dumps are written only after a good read, at debug level 3 and above.
  if (ok && DebugLevel() >= 3) {
    DeleteDumpFile("ScanBackgroundFront.raw");
    AppendDumpFile("ScanBackgroundFront.raw", a.data.data(), side);
    if (a.two_sides) {
      DeleteDumpFile("ScanBackgroundRear.raw");
      AppendDumpFile("ScanBackgroundRear.raw", a.data.data() + side, side);
    }
  }
  // A failed release fails the routine even when the image was read.
  return ok && released;
}

void DebugText(const BackgroundAttempt& a) {
  if (DebugLevel() < 3) return;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "Width=%d Height=%d Bits=%d", static_cast<int>(a.width),
                              static_cast<int>(a.scan.byBackgroundLines), static_cast<int>(a.scan.BitPerPixel));
  DeleteDumpFile("ScanBackgroundDebug.txt");
  AppendDumpFile("ScanBackgroundDebug.txt", text, static_cast<std::size_t>(n));
}

}  // namespace

// This always returns 1, like ReadBackground. The window is built only after the chains succeed,
// and the send, table and scan steps stop at the first failure.
int ScanBackground(ScanJobState& job) {
  BackgroundAttempt a;
  if (!PrepareBackground(job, BackgroundRoutine::kScan, a)) return 1;
  bool ok = BuildBackgroundChains(a);
  if (ok) {
    const ScanParameter window = BackgroundWindow(a);
    DebugText(a);
    ok = SendWindow(a, window) && SendTables(a, window) && ScanLines(a);
  }
  CompleteBackground(a, ok);
  return 1;
}

}  // namespace pw::engine
