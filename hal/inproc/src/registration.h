// Registration of the in-process HAL: its two registrar scripts and its type-library key, per machine or per user.
#pragma once

#include "platform/com/hresult.h"

namespace pw::hal::inproc {

// Where the scripts write: the machine's classes, or the current user's.
void SetPerUserRegistration(bool per_user);

// Scripts 101 and 104, then the type library's key; the first failure ends it.
com::HRESULT RegisterModule();
// The same keys removed, except those the scripts keep (AppID, CLSID).
com::HRESULT UnregisterModule();

}  // namespace pw::hal::inproc
