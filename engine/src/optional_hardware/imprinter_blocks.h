// The imprinter's text, graphic and date blocks and flags, built from the caller's parameter record.
#pragma once

#include <cstdint>

#include "pw5150/imprinter.h"
#include "scan/feature_state.h"

namespace pw::engine {

// Characters of all text lines / date lines (each character two bytes).
std::uint32_t TextCharacters(const pw5150::ImprinterParameter& p);
std::uint32_t DateCharacters(const pw5150::ImprinterParameter& p);

// Whether the pointers the record needs are there: the text with texts or a date
// (when any line has characters), the graphic when it has bytes.
bool HasImprinterData(const pw5150::ImprinterParameter& p, const void* text, const void* graphic);

// The state the record asks for (nothing set when texts, graphic and date are all
// off). `date` may be null: no date block. Throws std::bad_alloc.
ImprinterState BuildImprinterState(const pw5150::ImprinterParameter& p, const std::uint8_t* text,
                                   const std::uint8_t* graphic, const std::uint8_t* date);

}  // namespace pw::engine
