// Whether an imprint's date mode suits the date formats the imprinter announces.
#pragma once

#include <cstdint>
#include <span>

#include "pw5150/imprinter.h"

namespace pw::engine {

// Each entry of `formats` (the endorser page settings) that applies to the imprint
// (bit 0: only with the graphic; bit 1: only with texts) either marks the date-format
// slot in its upper four bits (with a date mode) or, with its bit 3, refuses an
// imprint without a date. Every marked slot must accept the date mode.
bool DateModeSuitsFormats(std::span<const std::uint8_t> formats, const pw5150::ImprinterParameter& p);

}  // namespace pw::engine
