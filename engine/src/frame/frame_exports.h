// The exports of the frame: life cycle, status, ability and the information exports.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/ability.h"

extern "C" {
// Like every export here, these have C linkage and the PW_STDCALL convention, so callers bind to
// the plain names.
int PW_STDCALL InitializeDriver();
int PW_STDCALL InitializeScanner();
int PW_STDCALL TerminateDriver();
int PW_STDCALL ResetScanner(std::uint32_t unused);

// Of the four pointers, only the last is named for a result; the first three are named unused.
int PW_STDCALL GetScannerStatus(std::uint8_t* unused1, std::uint8_t* unused2, std::uint8_t* unused3,
                                std::uint8_t* status);
int PW_STDCALL GetScannerStatusEx(void* unused1, void* unused2, void* unused3, std::uint32_t* error);
int PW_STDCALL GetLastStatusCode(std::uint32_t unused, std::int32_t* code);

int PW_STDCALL GetScannerAbility(pw5150::ScannerAbility* record);
// The logical forms add a one-byte unit argument; each query comes in a plain and an Ex record
// form.
int PW_STDCALL GetLogicalScannerAbility(pw5150::ScannerAbility* record, std::uint8_t unit);
int PW_STDCALL GetScannerAbilityEx(pw5150::ScannerAbilityEx* record);
int PW_STDCALL GetLogicalScannerAbilityEx(pw5150::ScannerAbilityEx* record, std::uint8_t unit);

int PW_STDCALL ShowInfo(void* owner, void* instance, char* unused1, int unused2);
int PW_STDCALL ShowSupportDevices(void* unused1, void* instance, char* unused2, int unused3);
}
