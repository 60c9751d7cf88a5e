// The D-Bus activation file and bus policy of a program copy's bus name.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace pw::hal::service {

// Writes the activation file (Exec = the program copy) and the policy (only
// root may own the name; everyone may call it). E_FAIL when a file cannot be written.
com::HRESULT WriteBusFiles(const com::CLSID& clsid, const std::u16string& program_path);
void RemoveBusFiles(const com::CLSID& clsid);

}  // namespace pw::hal::service
