// CScannerLLD: the PW5150's constants, its open with the first-use stamp, and the background lines of its jobs.
#include "lld/scanner_lld.h"

#include "lld/corvane_oem.h"
#include "lld/lld_errors.h"

namespace pw::lld {
namespace {

constexpr std::uint32_t kVendorId = 0xF0E5;
constexpr std::uint32_t kProductId = 0x5150;

}  // namespace

// Sets the base's identity fields and then the model data of the settings object, so m_pSettings
// must already point to a settings object when the base constructor returns, because the next
// lines dereference it without a check.
CScannerLLD::CScannerLLD(std::u16string_view device_path) : CKELCorVaneOEMLLD(device_path) {
  m_strSemaphorePrefix = u"Global\\PW5150LLD_";
  m_strEngineFile = kEngineFileName;
  m_ulProductID = kProductId;
  m_ulVendorID = kVendorId;
  CScannerSettings_CV_OEM& settings = *m_pSettings;
  settings.m_ulModelID = kProductId;
  settings.m_ulVendorID = kVendorId;
  settings.m_strProductName = u"Quillon Pagewell 5150";
  settings.m_strVendorName = u"Quillon Incorporated";
  settings.m_strScannerModel = u"PW5150";
  settings.m_ulTopOverscan = 200;
  settings.m_ulBottomOverscan = 200;
  settings.m_lLengthLimit = 38000;
  settings.m_lOverscanMargin = 500;
  m_ulOpenWait = 10000;
  // The first job of this object uses these 20 background lines, and Read replaces the value at
  // each end of job.
  m_ulBackgroundLines = 20;
  m_byFlatbedBackground = 0x00;
  m_bReloadOnDemand = true;
  m_bReloadAfterResume = true;
  // The object starts closed, and only OpenScanner moves it on.
  m_ulStatus = kStateClosed;
}

CScannerLLD::~CScannerLLD() = default;

std::uint32_t CScannerLLD::OpenScanner() {
  const std::uint32_t opened = CKELCorVaneOEMLLD::OpenScanner();
  // The first-use stamp is written only after a successful base open; a failed open returns its
  // code unchanged and stamps nothing.
  if (opened == LLD_OK) StampFirstUse();
  return opened;
}

std::uint32_t CScannerLLD::Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut, com::BSTR* pstrMetaOut,
                                std::uint32_t* pdwBoundary) {
  // At an end-of-job boundary, the object takes the process-wide value that SendWindow flipped for
  // the job that just ended. For example, if SendWindow turned 20 into 10, the next job here uses
  // 10.
  if (m_ulBoundary == kBoundaryEndOfJob) m_ulBackgroundLines = ProcessBackgroundLines().load();
  return CKELCorVaneOEMLLD::Read(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
}

bool CScannerLLD::SendWindow(const WindowDescription& window) {
  // Consecutive jobs of the process use 20, 10, 20, ... background lines.
  std::uint32_t lines = ProcessBackgroundLines().load();
  // On failure compare_exchange_weak reloads `lines` with the current value, so the flip applies
  // to what another thread left; the weak form may also fail spuriously, hence the loop. Any value
  // other than 20 becomes 20.
  while (!ProcessBackgroundLines().compare_exchange_weak(lines, lines == 20 ? 10 : 20)) {
  }
  // The flip happens before the base call and whatever it answers.
  return CKELCorVaneOEMLLD::SendWindow(window);
}

std::unique_ptr<CKELBaseLLD> CScannerLLD::Create(std::u16string_view device_path) {
  return std::make_unique<CScannerLLD>(device_path);
}

}  // namespace pw::lld
