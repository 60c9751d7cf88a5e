// The texts of the well-known HRESULTs.
#include "platform/com/hresult.h"

#include <array>
#include <cstdio>
#include <utility>

namespace pw::platform::com {

namespace {

// One table row: an HRESULT and its message text. The text points at a string literal, so the
// table needs no storage of its own.
struct HResultName {
  HRESULT hr;
  const char* text;
};

// The system's messages for the values this stack meets.
constexpr std::array kTexts = {
    HResultName{S_OK, "The operation completed successfully."},
    HResultName{S_FALSE, "The operation completed; the answer is no."},
    HResultName{E_NOTIMPL, "Not implemented"},
    HResultName{E_NOINTERFACE, "No such interface supported"},
    HResultName{E_POINTER, "Invalid pointer"},
    HResultName{E_ABORT, "Operation aborted"},
    HResultName{E_FAIL, "Unspecified error"},
    HResultName{E_UNEXPECTED, "Catastrophic failure"},
    HResultName{E_BOUNDS, "The operation attempted to access data outside the valid range"},
    HResultName{E_ACCESSDENIED, "General access denied error"},
    HResultName{E_HANDLE, "Invalid handle"},
    HResultName{E_OUTOFMEMORY, "Ran out of memory"},
    HResultName{E_INVALIDARG, "The parameter is incorrect."},
    HResultName{CLASS_E_NOAGGREGATION, "Class does not support aggregation"},
    HResultName{CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    HResultName{REGDB_E_READREGDB, "Could not read key from registry"},
    HResultName{REGDB_E_WRITEREGDB, "Could not write key to registry"},
    HResultName{REGDB_E_CLASSNOTREG, "Class not registered"},
    HResultName{CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    HResultName{CO_E_ALREADYINITIALIZED, "CoInitialize has already been called."},
    HResultName{CO_E_CLASSSTRING, "Invalid class string"},
    HResultName{CO_E_APPNOTFOUND, "Application not found"},
    HResultName{CO_E_DLLNOTFOUND, "DLL for class not found"},
    HResultName{CO_E_ERRORINDLL, "Error in the DLL"},
    HResultName{CO_E_OBJNOTCONNECTED, "Object is not connected to server"},
    HResultName{CO_E_SERVER_EXEC_FAILURE, "Server execution failed"},
    HResultName{RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
    HResultName{RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients."},
    HResultName{CONNECT_E_NOCONNECTION, "No connection for this connection ID"},
    HResultName{CONNECT_E_ADVISELIMIT, "Advise limit reached for this connection point"},
    HResultName{CONNECT_E_CANNOTCONNECT, "Cannot connect to this connection point"},
    HResultName{DISP_E_TYPEMISMATCH, "Type mismatch."},
    HResultName{DISP_E_BADVARTYPE, "Bad variable type."},
    HResultName{DISP_E_OVERFLOW, "Out of present range."},
    HResultName{DISP_E_BADINDEX, "Invalid index."},
    HResultName{DISP_E_ARRAYISLOCKED, "Memory is locked."},
};

}  // namespace

// The table is searched in order and the first row whose value is equal wins. Success codes such
// as S_OK and S_FALSE are in the table too, so this also serves ComError when no description is
// given.
std::string HResultText(HRESULT hr) {
  for (const HResultName& entry : kTexts) {
    if (entry.hr == hr) return entry.text;
  }
  // The longest text is "Unknown error 0x" plus eight hex digits plus the NUL, 25 bytes, which
  // fits in 32.
  char buffer[32];
  // The cast to unsigned prints a failure code as eight hex digits rather than as a negative
  // number. For example, 0x12345678, which is not in the table, gives "Unknown error 0x12345678".
  std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace pw::platform::com
