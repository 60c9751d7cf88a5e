// CLHScannerQTModuleBase: construction, HAL access, the locked operation, admin checks and the small shared operations.
#include "module_base.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSpinBox>

#include "message_boxes.h"
#include "platform/com/bstr.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"
#include "prop_page_host.h"
#include "support/log/func_trace_holder.h"
#include "support/util/file_version.h"
#include "support/xml/msxml6_store_stl.h"
#include "system_facts.h"
#include "ui_DriversConfig.h"

using namespace pw;
using namespace pw::configpanel;

namespace {
// The LockScanner result that means the scanner is busy, as opposed to locked (0) or failed (any
// other value).
constexpr com::LONG kBusy = 170;

// Addresses in trace lines keep the 32-bit form of the original lines.
unsigned Low32(const void* pointer) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer)); }

std::string Utf8(com::BSTR text) {
  // Uses SysStringLen rather than a terminator, so the conversion covers exactly the string's
  // stored length.
  return QString::fromStdU16String(std::u16string(text, com::SysStringLen(text))).toStdString();
}
// How long LockScanner may wait for the lock.
constexpr std::uint32_t kLockTimeoutMs = 5000;
}  // namespace

// Property-page form: the settings timer is neither set single-shot nor connected here, so
// OnSettingsChangedTimer runs only if something calls it directly.
CLHScannerQTModuleBase::CLHScannerQTModuleBase(void* connector, QWidget* parent, void* context,
                                               std::int32_t pageIndex, PageChangedCallback changed)
    : QWidget(parent),
      connector_(connector),
      parentWidget_(parent),
      pageIndex_(pageIndex),
      vistaOrLater_(OsMajorVersion() > 5),
      changedCallback_(changed),
      changedContext_(context) {
  // Only page index 1 gets its driver form here; other page indices leave the widget empty for the
  // subclass.
  if (pageIndex_ == 1) BuildDriverForm();
}

CLHScannerQTModuleBase::CLHScannerQTModuleBase() : QWidget(nullptr), vistaOrLater_(OsMajorVersion() > 5) {
  // Single-shot, so several changes queued before it fires are sent together in one pass.
  settingsTimer_.setSingleShot(true);
  connect(&settingsTimer_, &QTimer::timeout, this, &CLHScannerQTModuleBase::OnSettingsChangedTimer);
}

CLHScannerQTModuleBase::~CLHScannerQTModuleBase() {
  settingsTimer_.stop();
  // Tells the page host that translations must be loaded again for the next page.
  PropPageHost::Instance().OnPageObjectDestroyed();
}

void CLHScannerQTModuleBase::BuildDriverForm() {
  driverForm_ = std::make_unique<Ui::DriversConfig>();
  driverForm_->setupUi(this);
  AdjustAllSizes();
  ApplyAdministratorRule();
  // Hidden right after setup, so this option never shows on the driver page.
  driverForm_->m_chkDriversTWAINFailOpenNotPresent->hide();
}

void CLHScannerQTModuleBase::AdjustAllSizes() {
  // Children are sized first, so the widget's own adjustSize sees their new sizes.
  for (QWidget* child : findChildren<QWidget*>()) child->adjustSize();
  adjustSize();
}

std::u16string CLHScannerQTModuleBase::GetModuleVersionString(const std::u16string& path) {
  // Converts the UTF-16 path to UTF-8 for the version reader, then converts the answer back to
  // UTF-16.
  const std::string version = support::GetFileVersionString(QString::fromStdU16String(path).toStdString());
  return QString::fromStdString(version).toStdU16String();
}

bool CLHScannerQTModuleBase::IsElevatedAdmin() { return Admin().isElevated(); }
bool CLHScannerQTModuleBase::IsAdminGroupMember() { return Admin().isGroupMember(); }

com::HRESULT CLHScannerQTModuleBase::SendHALControl(com::LONG code, com::BSTR xmlIn, com::BSTR* xmlOut,
                                                    com::VARIANT* bufIn, com::VARIANT* bufOut) {
  // The exit line shows the document handed back, as a 32-bit address.
  std::int32_t outAtExit = 0;
  support::CFuncTraceHolder trace(*this, "SendHALControl");
  if (trace) {
    trace->TraceMsg("lControlCode = [0x%08X], strXMLIn=%s, pstrXMLOut=[0x%08X], pvBufIn=[0x%08X], pvBufOut=[0x%08X]",
                    static_cast<unsigned>(code), xmlIn == nullptr ? "NULL" : Utf8(xmlIn).c_str(), Low32(xmlOut),
                    Low32(bufIn), Low32(bufOut));
    trace->RegisterOutParams("*pstrXMLOut=[0x%08X]", &outAtExit, support::kOutInt32, static_cast<const char*>(nullptr));
  }
  // Without a HAL, returns before any allocation; the trace has already logged the entry line.
  if (!hal_) return com::E_NOINTERFACE;
  com::BSTR localOut = nullptr;
  com::VARIANT localIn;
  com::VARIANT localOutBuf;
  com::VariantInit(&localIn);
  com::VariantInit(&localOutBuf);
  // Any null output or buffer argument is replaced by a local, so the HAL always receives valid
  // pointers.
  const com::HRESULT hr = hal_->Control(code, xmlIn, xmlOut != nullptr ? xmlOut : &localOut,
                                        bufIn != nullptr ? bufIn : &localIn, bufOut != nullptr ? bufOut : &localOutBuf);
  // Set before return, so the value registered with the trace holder points at the document
  // actually handed back.
  outAtExit = static_cast<std::int32_t>(Low32(xmlOut != nullptr ? *xmlOut : localOut));
  if (com::FAILED(hr) && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("SendHALControl Exception caught. Error = 0x%08X, Description: %s", static_cast<unsigned>(hr),
                 "");
  }
  // An answer nobody asked for is dropped.
  if (localOut != nullptr && (_getFeatureFlag() & support::kLogWarning) && GetLogObject()) {
    LogFmtWarn("SendHALControl losing orphaned XML output: %s",
                QString::fromStdU16String(std::u16string(localOut, com::SysStringLen(localOut))).toUtf8().constData());
  }
  // Only the locals are released; outputs the caller supplied remain the caller's to free.
  com::SysFreeString(localOut);
  com::VariantClear(&localIn);
  com::VariantClear(&localOutBuf);
  return hr;
}

// hal_ must be set, because it is dereferenced without a check; the process id identifies the lock
// holder.
CLHScannerQTModuleBase::LockOutcome CLHScannerQTModuleBase::LockForOperation(com::LONG& status) {
  status = 0;
  // The HAL answers in the result (170 busy); the status it hands back is always 0.
  const com::HRESULT hr = hal_->LockScanner(static_cast<com::LONG>(getpid()), &status, kLockTimeoutMs);
  if (hr == kBusy) return LockOutcome::Busy;
  // Only a result of 0 counts as Locked; for example, a result of 1 gives Failed.
  return hr == 0 ? LockOutcome::Locked : LockOutcome::Failed;
}

// true only when UnlockScanner returns 0.
bool CLHScannerQTModuleBase::UnlockAfterOperation(com::LONG& status) { return hal_->UnlockScanner(&status) == 0; }

QString CLHScannerQTModuleBase::FirmwareUpdaterKey() const {
  QString name = QString::fromStdU16String(ReadDeviceValue(u"FriendlyName"));
  // For "Name #2", hash is 5 and left(4) gives "Name"; with no '#' (-1) or a '#' at position 0 or
  // 1, the name is left whole.
  const int hash = name.indexOf(QLatin1Char('#'));
  // "Name #2" becomes "Name": the blank before the '#' goes too.
  if (hash > 1) name = name.left(hash - 1);
  return QStringLiteral("Software\\Lumora\\FWUpdater\\") + name;
}

bool CLHScannerQTModuleBase::IsFirmwareUpdaterAsking() {
  registry::Key key;
  std::uint32_t value = 0;
  if (key.Open(registry::HKEY_CURRENT_USER, FirmwareUpdaterKey().toStdU16String(), registry::KEY_READ) ==
      win::ERROR_SUCCESS) {
    key.GetDword(u"NotAsking", value);
  }
  // Only a stored value of 2 means not asking; a key that does not open leaves value at 0, which
  // counts as asking.
  return value != 2;
}

void CLHScannerQTModuleBase::setNotAsking(std::uint32_t value) {
  support::CFuncTraceHolder trace(*this, "kelfwupdater::setNotAsking");
  if (trace) trace->TraceMsg("Value: %d", static_cast<int>(value));
  registry::Key key;
  // Create rather than Open, so the key is made when it does not exist yet.
  if (key.Create(registry::HKEY_CURRENT_USER, FirmwareUpdaterKey().toStdU16String()) == win::ERROR_SUCCESS) {
    key.SetDword(u"NotAsking", value);
  }
}

QPixmap* CLHScannerQTModuleBase::getImage(unsigned kind) {
  QString name;
  switch (kind) {
    // Kind 0 is per model: model code "PW5150" gives ":/images/PW5150.png"; kinds 1 and 2 share
    // one icon, and kind 7 or higher falls to Scanner.png.
    case 0: name = QStringLiteral(":/images/") + modelCode_ + QStringLiteral(".png"); break;
    case 1:
    case 2: name = QStringLiteral(":/images/AppIcon2.png"); break;
    case 3: name = QStringLiteral(":/images/ZRConnector.png"); break;
    case 4: name = QStringLiteral(":/images/ZRLogo.png"); break;
    case 5: name = QStringLiteral(":/images/CalibrateScanner.png"); break;
    case 6: name = QStringLiteral(":/images/CleanScanner.png"); break;
    default: name = QStringLiteral(":/images/Scanner.png"); break;
  }
  // A missing resource gives a null QPixmap, never nullptr.
  return new QPixmap(name);  // the caller owns it
}

void CLHScannerQTModuleBase::AlignSpinBoxPrefix(QSpinBox* first, QSpinBox* second) {
  if (first == nullptr || second == nullptr) return;
  const auto digits = [](int value) { return QString::number(value).remove(QLatin1Char('-')).size(); };
  // Compares digit counts, ignoring any minus sign: maximums 10000 and 100 give 2*(5-3) = 4 blanks
  // in front of the second box.
  const int n = 2 * (digits(first->maximum()) - digits(second->maximum()));
  // No prefix is set when the second box has at least as many digits (n <= 0) or when n would
  // exceed 18.
  if (n >= 1 && n <= 18) second->setPrefix(QString(n, QLatin1Char(' ')));
}

void CLHScannerQTModuleBase::OnSettingsChangedTimer() {
  com::Bstr supported;
  SendHALControl(hal::KELHAL_CC_GET_SUPPORTED, nullptr, supported.Put(), nullptr, nullptr);
  support::MSXML6StoreSTL store;
  // If the supported-settings document does not parse, every queued change is dropped, not kept
  // for the next pass.
  if (!store.ParseXML(supported.IsNull() ? u"" : supported.Get())) {
    pending_.clear();
    return;
  }
  bool anythingSet = false;
  // Changes are taken from the front of the queue, so they apply in the order they were queued,
  // and the queue is empty afterwards.
  while (!pending_.isEmpty()) {
    const SettingChange change = pending_.takeFirst();
    const std::u16string path = change.xpath.toStdU16String();
    const std::u16string attribute = change.attribute.toStdU16String();
    const std::u16string value = change.value.toStdU16String();
    // A change whose path selects no node is skipped silently; it is not requeued.
    if (!store.SeekRootNode() || !store.SelectContext(path.c_str())) continue;
    do {
      // Each node the path selects is changed: an empty attribute name sets the node text,
      // otherwise the attribute is set.
      anythingSet |= attribute.empty() ? store.SetContextText(value.c_str())
                                       : store.SetAttribute(attribute.c_str(), value.c_str());
    } while (store.SeekNextSelected());
  }
  // Nothing is sent when no set succeeded, so a pass where every change missed does not reach the
  // HAL.
  if (!anythingSet) return;
  std::u16string xml;
  if (!store.GetDocumentXml(xml)) return;
  com::Bstr document(xml);
  // The host hears of the change only when the HAL accepts the whole document with a result of 0.
  if (SendHALControl(hal::KELHAL_CC_SET_CURRENT, document.Get(), nullptr, nullptr, nullptr) == 0) {
    moduleSettingsHaveChanged(this);
  }
}

void CLHScannerQTModuleBase::setModule_Instance(com::IDispatch* dispatch) {
  // Compares both pointers as IUnknown, so handing over the HAL already held does not query it
  // again.
  if (static_cast<com::IUnknown*>(dispatch) != static_cast<com::IUnknown*>(hal_.Get())) {
    com::ComPtr<hal::IKELHAL> next;
    if (dispatch != nullptr) {
      dispatch->QueryInterface(hal::IKELHAL::kIid, next.PutVoid());
    }
    // A null dispatch empties hal_, which makes SendHALControl return E_NOINTERFACE from then on.
    hal_ = std::move(next);
  }
  // Runs on every handover, even when the HAL is unchanged, so a subclass can reread the device
  // each time.
  OnHalHandedOver();
}

