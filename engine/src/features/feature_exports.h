// The multifeed, imprinter and filter exports.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/imprinter.h"
#include "pw5150/multifeed.h"

extern "C" {
// C linkage keeps these names unmangled; each uses the PW_STDCALL convention macro and answers an
// int.
int PW_STDCALL SendUltraSonicConcernArea(const pw5150::UltraSonicConcernArea* area);
int PW_STDCALL ResetIntelligentMultiFeedData();
int PW_STDCALL ManageIntelligentMultiFeedData(std::uint8_t mode, std::uint32_t size, void* data);
int PW_STDCALL SaveIntelligentMultiFeedState();
// No count comes with the coefficients, so how many signed bytes are read is decided by the
// callee.
int PW_STDCALL Send2DConvolutionFilter(std::uint8_t enable, const std::int8_t* coefficients);
int PW_STDCALL SetImprinterParameter(const pw5150::ImprinterParameter* parameter, const void* text,
                                     const void* graphic, const void* date);
}
