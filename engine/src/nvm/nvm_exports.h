// The NVM exports.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/nvm_data.h"

extern "C" {
// Each export returns ExportFrame::Finish's result. All of them except SetNVRAMValue fail a null
// pointer with the parameter pair.
int PW_STDCALL ReadNVMData(pw5150::NVMData* record);
int PW_STDCALL WriteNVMData(const pw5150::NVMData* record);
// Only the low 16 bits of tag are used.
int PW_STDCALL SetNVRAMValue(const void* buffer, std::uint32_t size, std::uint32_t tag);
int PW_STDCALL SendEdgeData(const pw5150::EdgeData* edge, std::uint8_t scan_method);
int PW_STDCALL CheckNVMData(const pw5150::NVMInitRecord* record);
int PW_STDCALL TestNVM();
int PW_STDCALL InitializeNVM(const pw5150::NVMInitRecord* record);
int PW_STDCALL ReadQZNVMData(pw5150::QZNVMBlock* block);
int PW_STDCALL WriteQZNVMData(const pw5150::QZNVMBlock* block);
int PW_STDCALL ReadEndorserNVMData(pw5150::EndorserNVMData* record);
}
