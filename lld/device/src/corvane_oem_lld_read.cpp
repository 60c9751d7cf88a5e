// CKELCorVaneOEMLLD: Read with its session boundaries, the end-of-sheet rule, PrepareScan and ReadBackground.
#include <algorithm>
#include <new>

#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {
namespace {

// Read returns these codes instead of LLD_OK when an image ends with no bytes in the block and no
// lines counted on its side: 69 when that image also ends the job, 68 otherwise.
constexpr std::uint32_t kResultBlankImage = 68;
constexpr std::uint32_t kResultBlankImageJobEnd = 69;
// PrepareScan returns this when the media check finds bit 0 clear. EndOfSheet takes it as an
// ordinary end of the job rather than an error to raise.
constexpr std::uint32_t kFeederEmpty = 7;

bool IsDuplex(const WindowDescription& window) { return window.ScanParameter.ScanMethod == kScanMethodDuplex; }

}  // namespace

// A single counter shared by every caller, held in a function-local static that is built on first
// use with the value 20.
std::atomic<std::uint32_t>& ProcessBackgroundLines() {
  static std::atomic<std::uint32_t> lines{20};
  return lines;
}

bool CKELCorVaneOEMLLD::SendWindow(const WindowDescription& window) { return g_CorVaneOEMScanner().SetWindow(window); }

void CKELCorVaneOEMLLD::EndEngineJob() { g_CorVaneOEMScanner().EndJob(); }

// Flatbed scans read nothing from the engine: the whole buffer is filled with
// m_byFlatbedBackground. Other methods let the engine fill size bytes, and a failure returns the
// engine's last error code.
std::uint32_t CKELCorVaneOEMLLD::ReadBackground(std::uint8_t* buffer, std::uint32_t size) {
  const WindowDescription window = *m_pSettings->GetWindowDescription();
  if (window.ScanParameter.ScanMethod == kScanMethodFlatbed) {
    std::fill(buffer, buffer + size, m_byFlatbedBackground);
    return LLD_OK;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (!engine.ReadBackground(buffer, size)) {
    LogError("ReadBackground failed");
    return engine.LastError();
  }
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::PrepareScan() {
  support::CFuncTraceHolder trace(*this, "PrepareScan");
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  // Each preparation starts on the first window. The second window is chosen below only when two
  // windows are set and the feeder is not judged loaded.
  m_pSettings->SetUseSecondWindow(false);
  WindowDescription window = *m_pSettings->GetWindowDescription();

  if (window.ScanParameter.ScanMethod != kScanMethodFlatbed) {
    std::uint8_t status = 0;
    bool checked = false;
    {
      // The media check holds the engine lock only for the call itself, so the lock is already
      // released when any error path returns.
      std::lock_guard lock(engine.EngineLock());
      checked = engine.MediaCheck(&status);
    }
    if (!checked) {
      LogError("PrepareScan failed because MediaCheck() failed");
      return engine.LastError();
    }
    // With ADF-and-flatbed, bit 0 alone decides. Otherwise the bits under 0x30 must equal 0x20 and
    // no sheet may have been counted in the job yet. For example, status 0x21 with a sheet count
    // of 0 gives true, while 0x31, or any later sheet, gives false.
    m_bFeederLoaded = m_pSettings->AdfAndFlatbed() ? (status & 1) != 0
                                                   : ((status & 0x30) == 0x20 && m_ulJobSheetCount == 0);
    // With bit 0 clear, preparation stops here and the job's sheet count is reset. The one
    // exception is when ADF-and-flatbed and two windows are both set; the scan then goes on with
    // the second window.
    if ((status & 1) == 0 && !(m_pSettings->AdfAndFlatbed() && m_pSettings->TwoWindows())) {
      LogError("PrepareScan failed because ADF is empty");
      m_ulJobSheetCount = 0;
      return kFeederEmpty;
    }
  }
  if (m_pSettings->TwoWindows() && !m_bFeederLoaded) {
    m_pSettings->SetUseSecondWindow(true);
    // The window is read again so that everything after the switch is built from the second
    // window's parameters.
    window = *m_pSettings->GetWindowDescription();
  }

  pw5150::ScanParameter& scan = window.ScanParameter;
  const std::uint8_t single_pages = IsDuplex(window) ? 2 : 1;
  // Only a continuous window enables batch scanning with no page count, and only when the feeder
  // branch above does not apply. Every other case asks for one sheet's pages: 2 for duplex, 1
  // otherwise.
  if (m_bFeederLoaded && !m_pSettings->AdfAndFlatbed()) {
    scan.EnableBatchScan = 0;
    scan.byPagesThisJob = single_pages;
  } else if ((window.WindowFlags & kWindowContinuous) != 0) {
    scan.EnableBatchScan = 1;
    scan.byPagesThisJob = 0;
  } else {
    scan.EnableBatchScan = 0;
    scan.byPagesThisJob = single_pages;
  }
  // The cast keeps the low 8 bits, so a value of 300 becomes 44.
  scan.byBackgroundLines = static_cast<std::uint8_t>(m_ulBackgroundLines);

  if (!SendWindow(window)) {
    LogError("PrepareScan failed because SetWindow() failed");
    return engine.LastError();
  }
  // The front gamma tables are always sent. The back tables are sent only for a duplex window;
  // otherwise the loop stops after the front.
  for (const bool front : {true, false}) {
    if (!front && !IsDuplex(window)) break;
    std::uint8_t* red = nullptr;
    std::uint8_t* green = nullptr;
    std::uint8_t* blue = nullptr;
    std::uint16_t size = 0;
    m_pSettings->GetGammaTable(&red, &green, &blue, &size, front);
    if (!engine.SendGammaTables(red, green, blue, size)) {
      LogError("PrepareScan failed because SendGammaTables() failed");
      return engine.LastError();
    }
  }
  // Both length tunings are sent whenever this ability bit is set. Each sends 0 unless its
  // overscan flag is set and its line count is nonzero; top uses selector 0 and bottom uses
  // selector 1.
  if ((m_pSettings->GetAbility().DriverFunctionSupport2 & 0x80) != 0) {
    const bool top = (window.WindowFlags & kWindowTopOverscan) != 0 && window.TopOverscanLines != 0;
    const bool bottom = (window.WindowFlags & kWindowBottomOverscan) != 0 && window.BottomOverscanLines != 0;
    if (!engine.TuneScanLength(static_cast<std::uint16_t>(top ? m_pSettings->m_ulTopOverscan : 0), 0)) {
      LogError("PrepareScan failed because SendTruncLen(false) failed");
      return engine.LastError();
    }
    if (!engine.TuneScanLength(static_cast<std::uint16_t>(bottom ? m_pSettings->m_ulBottomOverscan : 0), 1)) {
      LogError("PrepareScan failed because SendTruncLen(true) failed");
      return engine.LastError();
    }
  }

  // For example, 20 lines of 4800 bytes in duplex give 192000 bytes. A size of zero skips the
  // background read and leaves m_bBackgroundValid as it was.
  std::uint32_t size = static_cast<std::uint32_t>(scan.byBackgroundLines) * window.BytesPerLine;
  if (IsDuplex(window)) size *= 2;
  if (size != 0) {
    try {
      m_pbyBackground.assign(size, 0);
    } catch (const std::bad_alloc&) {
      LogError("ReadBackground failed because malloc(%d) failed", static_cast<int>(size));
      m_pbyBackground.clear();
      return LLD_E_OUT_OF_MEMORY;
    }
    const std::uint32_t read = ReadBackground(m_pbyBackground.data(), size);
    if (read != LLD_OK) {
      LogError("PrepareScan failed because ReadBackground() failed");
      return read;
    }
    m_bBackgroundValid = true;
  }
  return LLD_OK;
}

// After a sheet: does the job go on? 0 or the error to raise.
std::uint32_t CKELCorVaneOEMLLD::EndOfSheet(const WindowDescription& window) {
  const bool continuous = (window.WindowFlags & kWindowContinuous) != 0;
  // The job can go on to a next source only with two windows, no ADF-and-flatbed and a loaded
  // feeder. If there is no next source and the window is not continuous, the job ends at once
  // without a media check.
  const bool next_source = m_pSettings->TwoWindows() && !m_pSettings->AdfAndFlatbed() && m_bFeederLoaded;
  if (!continuous && !next_source) {
    m_ulBoundary = kBoundaryEndOfJob;
    m_ulStatus = kStateLocked;
    m_ulJobSheetCount = 0;
    return LLD_OK;
  }
  // Flatbed skips the media check, so paper stays 1 and the job continues.
  std::uint8_t paper = 1;
  if (window.ScanParameter.ScanMethod != kScanMethodFlatbed) {
    CCorVaneOEM& engine = g_CorVaneOEMScanner();
    bool checked = false;
    {
      std::lock_guard lock(engine.EngineLock());
      checked = engine.MediaCheck(&paper);
    }
    if (!checked) {
      LogError("Read() failed because MediaCheck() failed");
      return engine.LastError();
    }
  }
  if ((paper & 1) != 0) return LLD_OK;
  m_ulBoundary = kBoundaryEndOfJob;
  m_ulStatus = kStateLocked;
  // When paper runs out while the feeder was loaded, the engine's job ends and PrepareScan runs
  // again for the other source. Success turns the boundary back into end of sheet and keeps
  // scanning. kFeederEmpty leaves the job ended, and any other code goes back to Read, which fails
  // with it.
  if (m_bFeederLoaded && !m_pSettings->AdfAndFlatbed()) {
    EndEngineJob();
    const std::uint32_t prepared = PrepareScan();
    if (prepared == LLD_OK) {
      m_ulBoundary = kBoundaryEndOfSheet;
      m_ulStatus = kStateScanning;
    } else if (prepared == kFeederEmpty) {
      m_ulJobSheetCount = 0;
    } else {
      return prepared;
    }
  } else {
    m_ulJobSheetCount = 0;
  }
  return LLD_OK;
}

// Every failure in Read comes through here. The caller gets zero bytes and an end-of-job boundary.
// The status becomes kStateLampWarming for a warming lamp and kStateLocked otherwise, and both of
// these pass Read's sequence check.
std::uint32_t CKELCorVaneOEMLLD::ReadFailed(std::uint32_t code, std::size_t* pstActualSizeOut,
                                           std::uint32_t* pdwBoundary) {
  // The engine's page and job end with the failure, so the next job starts
  // clean with a window of its own.
  EndEngineJob();
  m_ulBoundary = kBoundaryEndOfJob;
  m_ulJobSheetCount = 0;
  *pstActualSizeOut = 0;
  m_ulStatus = code == LLD_E_LAMP_WARMING ? kStateLampWarming : kStateLocked;
  *pdwBoundary = kBoundaryEndOfJob;
  return code;
}

std::uint32_t CKELCorVaneOEMLLD::Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut,
                                      com::BSTR* pstrMetaOut, std::uint32_t* pdwBoundary) {
  support::CFuncTraceHolder trace(*this, "Read");
  *pstrMetaOut = nullptr;
  // Read needs a status of at least kStateLocked that is not kStateCalibrating. It is checked
  // after the metadata pointer is cleared, so a rejected call still leaves that pointer null.
  if (m_ulStatus < kStateLocked || m_ulStatus == kStateCalibrating) {
    LogError("Read failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (!engine.IsLoaded()) return LLD_E_CANNOT_CONNECT;

  WindowDescription window = *m_pSettings->GetWindowDescription();
  if (m_ulBoundary == kBoundaryEndOfJob) {
    // A read at a job boundary opens a new job. The window is read again after PrepareScan because
    // it may have switched to the second window.
    m_ulImageCount = 1;
    m_ulPageCount = 1;
    m_ulFeederSheetCount = 0;
    // Nothing of an earlier job may be handed out as this job's background.
    m_bBackgroundValid = false;
    m_bstrLastMetaData.Clear();
    m_streamFormats.clear();
    const std::uint32_t prepared = PrepareScan();
    if (prepared != LLD_OK) {
      LogError("Read failed because PrepareScan() failed");
      return ReadFailed(prepared, pstActualSizeOut, pdwBoundary);
    }
    window = *m_pSettings->GetWindowDescription();
  }
  // Line counts carry on only inside an image and from the front to the back of one duplex sheet.
  // Every other boundary restarts both counts.
  if (m_ulBoundary != kBoundaryMoreData && m_ulBoundary != kBoundaryEndOfFront) {
    m_ulFrontLines = 0;
    m_ulBackLines = 0;
  }
  // The side is chosen only when a job starts; after that, each duplex image end flips it below.
  if (m_ulBoundary == kBoundaryEndOfJob) m_bBackSide = window.ScanParameter.ScanMethod == kScanMethodBackOnly;

  const std::uint32_t limit = window.ScanParameter.ScanMode > 2 ? m_ulColorReadLimit : m_ulOtherReadLimit;
  // Only the low 32 bits of the caller's size count. For example, a capacity of 1048576 with a
  // limit of 262144 reads at most 262144 bytes.
  const auto capacity = static_cast<std::uint32_t>(*pstActualSizeOut & 0xFFFFFFFFu);
  const std::uint32_t block = std::min(capacity, limit);
  const std::u16string source = m_pSettings->GetWindowSourceString();

  // The engine advances this side's line count directly through this reference.
  std::uint32_t& side_lines = m_bBackSide ? m_ulBackLines : m_ulFrontLines;
  const std::uint32_t lines_before = side_lines;
  std::uint32_t delivered = 0;
  bool end_of_image = false;
  bool by_cancel = false;
  if (!engine.ReadImageData(pbyBufferOut, block, &delivered, &side_lines, &end_of_image, &by_cancel)) {
    LogError("Read failed because ReadImageData() failed");
    return ReadFailed(engine.LastError(), pstActualSizeOut, pdwBoundary);
  }
  *pstActualSizeOut = delivered;
  m_ulStatus = kStateScanning;

  // Boundaries run more data, then end of front for a duplex front side, then end of sheet.
  // EndOfSheet may change end of sheet into end of job.
  if (!end_of_image) {
    m_ulBoundary = kBoundaryMoreData;
  } else if (IsDuplex(window) && !m_bBackSide) {
    m_ulBoundary = kBoundaryEndOfFront;
  } else {
    if (m_bFeederLoaded) ++m_ulFeederSheetCount;
    m_ulBoundary = kBoundaryEndOfSheet;
    ++m_ulJobSheetCount;
    const std::uint32_t sheet = EndOfSheet(window);
    if (sheet != LLD_OK) return ReadFailed(sheet, pstActualSizeOut, pdwBoundary);
  }

  // A window of zero bytes per line yields 0 lines instead of dividing by zero.
  const std::uint32_t block_lines = window.BytesPerLine != 0 ? delivered / window.BytesPerLine : 0;
  com::Bstr metadata;
  // The metadata is built before the counters and the side change below, so it describes the image
  // this block belongs to.
  if (!GenerateMetaData(window, block_lines, end_of_image, metadata.Put(), source)) {
    LogError("Read failed because GenerateMetaData() failed");
    return ReadFailed(LLD_E_UNEXPECTED, pstActualSizeOut, pdwBoundary);
  }
  m_bstrLastMetaData = metadata;
  (void)lines_before;

  std::uint32_t result = LLD_OK;
  if (end_of_image) {
    // The image count advances at every image end. The page count advances only after a simplex
    // image or a duplex back side, so both sides of a sheet share one page number.
    ++m_ulImageCount;
    if (!IsDuplex(window) || m_bBackSide) ++m_ulPageCount;
    if (IsDuplex(window)) m_bBackSide = !m_bBackSide;
    if (delivered == 0 && side_lines == 0) {
      result = m_ulBoundary == kBoundaryEndOfJob ? kResultBlankImageJobEnd : kResultBlankImage;
    }
  }
  // The engine's job is ended only after the metadata for the final block has been built.
  if (m_ulBoundary == kBoundaryEndOfJob) EndEngineJob();
  *pstrMetaOut = metadata.Detach();
  *pdwBoundary = m_ulBoundary;
  return result;
}

}  // namespace pw::lld
