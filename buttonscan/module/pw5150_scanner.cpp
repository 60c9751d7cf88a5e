// CPW5150_Scanner's answers to IHardwareInterface.
#include "pw5150_scanner.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/task_memory.h"
#include "presentation.h"
#include "pw5150_model.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

namespace {

// ScanCommand hands the _QPSTATUS pointer to the dispatcher as a uint32_t pointer, which needs the
// two to be the same size.
static_assert(sizeof(_QPSTATUS) == sizeof(std::uint32_t));

// A fresh BSTR copy: E_OUTOFMEMORY when it cannot be had.
HRESULT CopyText(std::u16string_view text, BSTR* out) {
  if (out == nullptr) return com::E_POINTER;
  *out = com::SysAllocStringLen(text.data(), static_cast<com::UINT>(text.size()));
  return *out == nullptr ? com::E_OUTOFMEMORY : com::S_OK;
}

// Builds "DUPLEX:SIMPLEX:" followed by F01 to F99 separated by commas, two digits each (n = 7
// gives F07), matching the 99 of get_EventCount.
std::u16string EventNames() {
  std::u16string names = u"DUPLEX:SIMPLEX:";
  for (int n = 1; n <= 99; ++n) {
    if (n > 1) names += u',';
    names += u'F';
    names += static_cast<char16_t>(u'0' + n / 10);
    names += static_cast<char16_t>(u'0' + n % 10);
  }
  return names;
}

}  // namespace

// Hands the PW5150's name, hardware id, capability text, defaults record and minimum sizes from
// the model header to the base class.
CPW5150_Scanner::CPW5150_Scanner(com::IUnknown* outer) : AggregatableObject(outer) {
  SetModel(model::kModelName, model::kHardwareId, model::kImageCaps, model::Defaults(), model::kMinWidth,
           model::kMinHeight, model::kMinAdfLongDocLimit);
}

CPW5150_Scanner::~CPW5150_Scanner() = default;

// The command object is made on the first call with a record and then kept; if it cannot be
// allocated the base initialisation is never reached.
std::uint32_t CPW5150_Scanner::OnInitialize(_QPSCANINFO* info) {
  if (info != nullptr && wrap_ == nullptr) {
    wrap_.reset(new (std::nothrow) CTWAINwrapOver);
    if (wrap_ == nullptr) return QPHARDWARE_STATUS_OUT_OF_MEMORY;
  }
  return CQP4KELHAL::OnInitialize(info);
}

HRESULT CPW5150_Scanner::get_HasISISSupport(std::int32_t*) { return com::E_NOTIMPL; }
HRESULT CPW5150_Scanner::get_ISISDriverName(BSTR*) { return com::E_NOTIMPL; }

HRESULT CPW5150_Scanner::get_FriendlyName(BSTR* pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  // With no friendly name the call still succeeds, giving a null BSTR.
  if (!friendly_name_) {
    *pVal = nullptr;
    return com::S_OK;
  }
  return CopyText(*friendly_name_, pVal);
}

HRESULT CPW5150_Scanner::IsInstalled(std::int32_t* Status) {
  if (Status == nullptr) return com::E_POINTER;
  return FindDevice(Status);
}

HRESULT CPW5150_Scanner::get_EventCount(std::int16_t* pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  *pVal = 99;
  return com::S_OK;
}

HRESULT CPW5150_Scanner::get_EventNames(BSTR* pVal) { return CopyText(EventNames(), pVal); }

HRESULT CPW5150_Scanner::get_SupportedResolutions(BSTR* pVal) { return CopyText(u"100,150,200,300,400,500,600", pVal); }

// The index is checked before the pointer, so index 3 with a null pointer gives E_INVALIDARG.
HRESULT CPW5150_Scanner::GetPresentation(std::uint32_t index, IPicture** picon) {
  if (index > 2) return com::E_INVALIDARG;
  if (picon == nullptr) return com::E_POINTER;
  return MakePresentation(index, picon);
}

HRESULT CPW5150_Scanner::GetInterface(GUID* pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  *pVal = kClsidScanner_PW5150;
  return com::S_OK;
}

// Answers with the class id, exactly as GetInterface.
HRESULT CPW5150_Scanner::GetDevicePoperties(GUID* guid) { return GetInterface(guid); }

// The copy is task memory owned by the caller, to be released with CoTaskMemFree; defaults_ itself
// is never handed out.
HRESULT CPW5150_Scanner::GetDefaults(_QPSCANINFO** pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  *pVal = static_cast<_QPSCANINFO*>(com::CoTaskMemAlloc(sizeof(_QPSCANINFO)));
  if (*pVal == nullptr) return com::E_OUTOFMEMORY;
  std::memcpy(*pVal, &defaults_, sizeof(_QPSCANINFO));
  return com::S_OK;
}

HRESULT CPW5150_Scanner::ScanCommand(_QPSCANCOMMAND cmd, _QPSCANINFO* pinfo, _QPSTATUS* Status) {
  return DispatchScanCommand(cmd, pinfo, reinterpret_cast<std::uint32_t*>(Status));
}

HRESULT CPW5150_Scanner::Scan(_QPSCANCOMMAND cmd, _QPSCANINFO* pinfo, std::int32_t size, std::uint8_t* pBuf,
                              std::int32_t* written) {
  return DispatchScan(cmd, pinfo, size, pBuf, written);
}

// The error number is the last status kept by the base, converted to a signed integer.
HRESULT CPW5150_Scanner::GetLastError(std::int32_t* error, BSTR* errormsg) {
  if (error == nullptr || errormsg == nullptr) return com::E_POINTER;
  *error = static_cast<std::int32_t>(last_status_);
  *errormsg = nullptr;  // the module keeps no error text
  return com::S_OK;
}

HRESULT CPW5150_Scanner::get_HasMFButton(std::int32_t* pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  *pVal = 1;
  return com::S_OK;
}

HRESULT CPW5150_Scanner::get_SupportedImageCaps(BSTR* pVal) { return CopyText(image_caps_, pVal); }

HRESULT CPW5150_Scanner::get_ShortName(BSTR* pVal) { return CopyText(u"PW 5150", pVal); }

}  // namespace pw::qppw5150
