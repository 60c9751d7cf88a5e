// The control codes that pass straight to one LLD control code, as one table, and the pass-through code 30.
#include <cstdio>
#include <optional>

#include "control_names.h"
#include "hal/control_codes.h"
#include "hal/results.h"
#include "kel_hal_scanner_base.h"
#include "log_text.h"
#include "platform/com/safearray.h"

namespace pw::hal {

namespace {

// The ways pvBufIn feeds the LLD: nothing, the 4-byte ulVal, the 8-byte llVal, a byte array's
// data, or the ulVal only when the variant is VT_UI4 and nothing otherwise.
enum class In { None, Dword, Qword, Bytes, OptionalDword };
// What the code writes into pvBufOut's 4-byte member, and which types may receive it.
enum class Out { None, DwordTyped, DwordOrEmpty };
// How the success line shows what came back.
enum class Shown { Text, Value, Result, NameOnly };

// Each row maps one KELHAL code to one LLD code; text_in and text_out decide whether strXMLIn and
// strXMLOut are handed to the LLD or replaced by nullptr.
struct LldRow {
  std::uint32_t cc;
  std::uint32_t lld;
  bool text_in;
  bool text_out;
  In in;
  Out out;
  Shown shown;
};

// The rows are searched in order and the first matching cc is used; a code not listed here makes
// ControlLldFamily return S_OK without doing anything.
constexpr LldRow kRows[] = {
    {KELHAL_CC_GET_SCANNERS, LLD_CC_GET_DEVICE_LIST, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_STATUS, LLD_CC_GET_STATUS, false, false, In::None, Out::DwordOrEmpty, Shown::Value},
    {KELHAL_CC_INFO, LLD_CC_GET_SCANNER_INFO, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_POLL_SENSOR, LLD_CC_POLL_SENSOR, true, false, In::None, Out::DwordTyped, Shown::Value},
    {KELHAL_CC_GET_SUPPORTED, LLD_CC_GET_SUPPORTED, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_GET_CURRENT, LLD_CC_GET_CURRENT, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_SET_CURRENT, LLD_CC_SET_CURRENT, true, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_RESET_SETTINGS, LLD_CC_RESET_CURRENT, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_RESET_HARDWARE, LLD_CC_RESET_HARDWARE, false, false, In::None, Out::None, Shown::NameOnly},
    {KELHAL_CC_CANCEL_OPERATION, LLD_CC_CANCEL_OPERATION, false, false, In::None, Out::None, Shown::NameOnly},
    {KELHAL_CC_GET_FIRMWARE_VERSION, LLD_CC_GET_FIRMWARE_VERSION, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_WRITE_FIRMWARE, LLD_CC_WRITE_FIRMWARE, true, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_CONTROL, LLD_CC_EXEC_CONTROL, true, true, In::Dword, Out::None, Shown::Text},
    {KELHAL_CC_RESET_SCANNER_COUNTER, LLD_CC_RESET_SCANNER_COUNTER, true, true, In::Dword, Out::None, Shown::Text},
    {KELHAL_CC_WRITE_FIRMWARE_2, LLD_CC_WRITE_FIRMWARE_2, false, false, In::None, Out::None, Shown::Result},
    {KELHAL_CC_START_CALIBRATION, LLD_CC_START_CALIBRATION, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_GET_CALIBRATION_STATUS, LLD_CC_GET_CALIBRATION_STATUS, false, true, In::Dword, Out::DwordOrEmpty,
     Shown::Text},
    {KELHAL_CC_START_CLEANING, LLD_CC_START_CLEANING, false, true, In::None, Out::None, Shown::Text},
    {KELHAL_CC_GET_CLEANING_STATUS, LLD_CC_GET_CLEANING_STATUS, false, true, In::Dword, Out::DwordOrEmpty,
     Shown::Text},
    {KELHAL_CC_LCD_SPLASH, LLD_CC_LCD_SPLASH, false, false, In::None, Out::None, Shown::Result},
    {KELHAL_CC_SET_LCD_COLORS, LLD_CC_SET_LCD_COLORS, false, false, In::Qword, Out::None, Shown::Result},
    {KELHAL_CC_WRITE_TO_LCD, LLD_CC_WRITE_TO_LCD, false, false, In::Bytes, Out::None, Shown::Result},
    {KELHAL_CC_PASS_THROUGH, LLD_CC_PASS_THROUGH, true, true, In::Bytes, Out::None, Shown::Result},
    {KELHAL_CC_POLL_BUTTON, LLD_CC_POLL_BUTTON, true, false, In::None, Out::DwordTyped, Shown::Value},
    {KELHAL_CC_POLL_BUTTONS, LLD_CC_POLL_BUTTONS, false, true, In::OptionalDword, Out::None, Shown::Text},
};

const LldRow* FindRow(std::uint32_t cc) {
  for (const LldRow& row : kRows) {
    if (row.cc == cc) return &row;
  }
  return nullptr;
}

// One dimension, byte elements, lower bound 0.
bool IsByteArray(const VARIANT* value) {
  // Only the exact type matches, so a by-reference array is refused.
  if (value->vt != (com::VT_ARRAY | com::VT_UI1) || value->parray == nullptr) return false;
  const com::SAFEARRAY* array = value->parray;
  // With one dimension, 1-byte elements and a lower bound of 0, pvData followed by cElements bytes
  // is the whole array.
  return array->cDims == 1 && array->cbElements == 1 && array->rgsabound[0].lLbound == 0;
}

// The 4-byte member may only be written where the VARIANT holds no pointer.
bool AcceptsDword(const VARIANT* value, Out out) {
  if (value->vt == com::VT_I4 || value->vt == com::VT_UI4) return true;
  // VT_EMPTY is taken only for DwordOrEmpty rows, and the later write fills lVal without changing
  // vt.
  return out == Out::DwordOrEmpty && value->vt == com::VT_EMPTY;
}

// The wrong-type answers: E_INVALIDARG for the typed outputs, E_FAIL for inputs.
std::optional<HRESULT> CheckTypes(const LldRow& row, const VARIANT* in, const VARIANT* out) {
  // The output is checked before the input, so a call wrong in both gets E_INVALIDARG.
  if (row.out != Out::None && !AcceptsDword(out, row.out)) return com::E_INVALIDARG;
  switch (row.in) {
    case In::Dword:
      if (in->vt != com::VT_UI4) return com::E_FAIL;
      break;
    case In::Qword:
      if (in->vt != com::VT_I8) return com::E_FAIL;
      break;
    case In::Bytes:
      if (!IsByteArray(in)) return com::E_FAIL;
      break;
    case In::None:
    // These accept any input type; for OptionalDword anything but VT_UI4 simply sends no bytes.
    case In::OptionalDword:
      break;
  }
  return std::nullopt;
}

// Code 30 never asks the LLD for more output than this.
constexpr std::uint32_t kMaxPassThroughOutput = 1u << 20;
// The standard SAFEARRAY FADF_FIXEDSIZE bit, set on the pass-through output array so it is marked
// as not resizable.
constexpr com::USHORT kFadfFixedSize = 0x0010;

}  // namespace

HRESULT CKELHALScannerBase::ControlLldFamily(std::uint32_t cc, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                             VARIANT* pvBufOut) {
  const LldRow* row = FindRow(cc);
  // An unlisted code returns before control_ is checked, so it gets S_OK even with no control
  // object.
  if (row == nullptr) return com::S_OK;
  const char* name = ControlCodeName(cc);
  if (control_ == nullptr) return com::E_FAIL;
  if (const std::optional<HRESULT> refused = CheckTypes(*row, pvBufIn, pvBufOut)) return *refused;
  // The output type was already checked, so writing 0 is allowed; an unopened scanner fails here
  // without calling the LLD.
  if (cc == KELHAL_CC_STATUS && !connected_) {
    pvBufOut->lVal = 0;
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("KELHAL_CC_STATUS: Scanner is not opened");
    }
    return com::E_FAIL;
  }

  const void* bytes_in = nullptr;
  std::size_t size_in = 0;
  if (row->in == In::Dword || (row->in == In::OptionalDword && pvBufIn->vt == com::VT_UI4)) {
    bytes_in = &pvBufIn->ulVal;
    size_in = sizeof(pvBufIn->ulVal);
  } else if (row->in == In::Qword) {
    bytes_in = &pvBufIn->llVal;
    size_in = sizeof(pvBufIn->llVal);
  } else if (row->in == In::Bytes) {
    bytes_in = pvBufIn->parray->pvData;
    // The element count is also the byte count, because IsByteArray allowed only 1-byte elements.
    size_in = pvBufIn->parray->rgsabound[0].cElements;
  }
  void* bytes_out = nullptr;
  std::size_t capacity = 0;
  std::size_t* size_out = nullptr;
  if (row->out != Out::None) {
    bytes_out = &pvBufOut->lVal;
    capacity = sizeof(pvBufOut->lVal);
    // Capacity starts at 4 bytes and is passed by pointer only for rows with an output, so the LLD
    // may report how much it wrote; rows without one get null pointers.
    size_out = &capacity;
  }
  com::Bstr result;
  // KELHAL_CC_GET_SCANNERS lists devices and so goes without one; every other row uses device_,
  // which is null when the scanner is not open.
  const bool ok = CallLld(cc == KELHAL_CC_GET_SCANNERS ? nullptr : device_, row->lld,
                          row->text_in ? strXMLIn : nullptr, row->text_out ? strXMLOut : nullptr, bytes_in, size_in,
                          bytes_out, size_out, result);
  if (ok) {
    if ((_getDataFlag() & support::kLogInfo) && GetLogObject()) {
      switch (row->shown) {
        case Shown::NameOnly:
          LogDataFmtInfo("%s", name);
          break;
        case Shown::Value:
          LogDataFmtInfo("%s: \"%d\"", name, static_cast<int>(pvBufOut->lVal));
          break;
        case Shown::Result:
          LogDataFmtInfo("%s: \"%s\"", name, LogText(result.Get()).c_str());
          break;
        case Shown::Text:
          LogDataFmtInfo("%s: \"%s\"", name, LogText(*strXMLOut).c_str());
          break;
      }
    }
    return com::S_OK;
  }
  // Failures of KELHAL_CC_CONTROL are not logged here.
  if (cc != KELHAL_CC_CONTROL && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("%s Failed: \"%s\"", name, LogText(result.Get()).c_str());
  }
  // On failure, KELHAL_CC_POLL_SENSOR hands a copy of the LLD's result text back through
  // strXMLOut, or null when there is none.
  if (cc == KELHAL_CC_POLL_SENSOR) *strXMLOut = result.IsNull() ? nullptr : result.Copy();
  if (cc == KELHAL_CC_SET_CURRENT && ResultSaysInUse(result)) return KELHAL_ERROR_BUSY;
  // Apart from an in-use KELHAL_CC_SET_CURRENT, every LLD failure gives this one code.
  return KELHAL_S_LLD_FAILED;
}

// strXMLIn starts with three hex numbers: whether an output array is wanted (1), a second that is
// read but not used, and the output's size in bytes.
HRESULT CKELHALScannerBase::ControlPassThrough(BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) {
  if (control_ == nullptr) return com::E_FAIL;
  if (!IsByteArray(pvBufIn)) return com::E_FAIL;
  unsigned wanted = 0, unused = 0, count = 0;
  const std::string text = strXMLIn == nullptr ? std::string() : LogText(strXMLIn);
  // For "0x00000001 0x00000000 0x00000100" wanted is 1 and count is 256, so a 256-byte array is
  // made. Fewer than three numbers fails before anything is allocated, and a null strXMLIn parses
  // as empty.
  if (std::sscanf(text.c_str(), "0x%08X 0x%08X 0x%08X ", &wanted, &unused, &count) < 3) return KELHAL_S_LLD_FAILED;
  com::SAFEARRAY* output = nullptr;
  if (wanted == 1) {
    // A count the client chose never decides an allocation unchecked.
    if (count > kMaxPassThroughOutput) return com::E_OUTOFMEMORY;
    // A count of 0 gives an empty array.
    output = com::SafeArrayCreateVector(com::VT_UI1, 0, count);
    if (output == nullptr) return com::E_OUTOFMEMORY;
    output->fFeatures |= kFadfFixedSize;
    // What pvBufOut held is released before it points at the new array; from here the array
    // belongs to pvBufOut, and it stays there at full size if the LLD call fails.
    com::VariantClear(pvBufOut);
    pvBufOut->vt = com::VT_ARRAY | com::VT_UI1;
    pvBufOut->parray = output;
  }
  // Without an output array, the LLD is given a null buffer with a capacity of 0.
  std::size_t capacity = output == nullptr ? 0 : count;
  com::Bstr result;
  const bool ok = CallLld(device_, LLD_CC_PASS_THROUGH, strXMLIn, strXMLOut, pvBufIn->parray->pvData,
                          pvBufIn->parray->rgsabound[0].cElements, output == nullptr ? nullptr : output->pvData,
                          &capacity, result);
  if (!ok) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("KELHAL_CC_PASS_THROUGH Failed: \"%s\"", LogText(result.Get()).c_str());
    }
    return KELHAL_S_LLD_FAILED;
  }
  // The array is cut down to what the LLD reports it wrote: with a count of 256 and a report of 40
  // the client sees 40 elements. A report above the count leaves the size as it was.
  if (output != nullptr && capacity <= count) output->rgsabound[0].cElements = static_cast<com::ULONG>(capacity);
  if ((_getDataFlag() & support::kLogInfo) && GetLogObject()) {
    LogDataFmtInfo("KELHAL_CC_PASS_THROUGH: \"%s\"", LogText(result.Get()).c_str());
  }
  return com::S_OK;
}

}  // namespace pw::hal
