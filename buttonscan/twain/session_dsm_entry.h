// The source-manager entry point and memory functions a session hands to its source.
#pragma once

#include "platform/export.h"
#include "platform/twain/twain.h"

namespace pw::qppw5150 {

twain::TW_UINT16 PW_STDCALL SessionDsmEntry(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* destination,
                                            twain::TW_UINT32 group, twain::TW_UINT16 data_type,
                                            twain::TW_UINT16 message, twain::TW_MEMREF data);

twain::TW_HANDLE PW_STDCALL SessionMemAllocate(twain::TW_UINT32 size);
void PW_STDCALL SessionMemFree(twain::TW_HANDLE handle);
twain::TW_MEMREF PW_STDCALL SessionMemLock(twain::TW_HANDLE handle);
void PW_STDCALL SessionMemUnlock(twain::TW_HANDLE handle);

}  // namespace pw::qppw5150
