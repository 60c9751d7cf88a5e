// Registration of a program copy: AppID, ProgIDs and coclass keys, the device values, the bus files.
#pragma once

#include "platform/com/hresult.h"
#include "program_copy.h"

namespace pw::hal::service {

// Where the registrar writes the class keys: HKEY_CLASSES_ROOT (the machine's)
// or the calling user's Software\Classes.
enum class Scope { Machine, PerUser };

// "RegServer"/"Service": an installed service of the copy is removed first;
// then the AppID, and as a service LocalService and the service that runs
// `program_path` (E_FAIL when it cannot be installed). RegisterServer then
// writes the coclass keys, the device values and the bus files.
com::HRESULT RegisterAppId(const ProgramCopy& copy, Scope scope, bool as_service, const std::u16string& program_path);
com::HRESULT RegisterServer(const ProgramCopy& copy, Scope scope, const std::u16string& program_path);
// "UnregServer": the coclass keys and bus files; the device values stay.
// Keys and files that name another copy of the digit are that copy's and stay.
com::HRESULT UnregisterServer(const ProgramCopy& copy, Scope scope);
// The AppID's keys, after the copy's service is stopped and removed (E_FAIL
// when it cannot be); an AppID key that names another copy stays.
com::HRESULT UnregisterAppId(const ProgramCopy& copy, Scope scope);
// A whole "RegServer"/"Service": RegisterAppId, then RegisterServer. One that
// fails puts the copy's service, keys and bus files back as they were before
// it ran and answers the failure: a copy is registered whole or not at all,
// and an earlier registration of it stays as it was.
// A pair that another copy holds (its program still there) is refused with
// HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), naming that copy, before anything
// is written.
com::HRESULT RegisterCopy(const ProgramCopy& copy, Scope scope, bool as_service, const std::u16string& program_path);
// A whole "UnregServer": UnregisterServer, then (when it succeeded) UnregisterAppId.
com::HRESULT UnregisterCopy(const ProgramCopy& copy, Scope scope);
// The nine device values; E_FAIL when the device key cannot be opened. A copy
// without instance has no device key and writes nothing.
com::HRESULT SetCLSID(const ProgramCopy& copy);

}  // namespace pw::hal::service
