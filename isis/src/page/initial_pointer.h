// InitialPointer, PreparePageToneTables and StartEnginePage: the page's buffers, tone tables and the engine calls that start it.
#pragma once

#include <cstdint>

#include "pw5150/pw5150.h"
#include "state/page_state.h"
#include "state/scan_settings.h"

namespace pw::isis {

// Builds the page's four tone tables into the settings' GammaBuffers; -700 or -702.
std::int32_t PreparePageToneTables(ScanSettings& settings);

// The strip buffer (grown, never shrunk) and the page's filter windows; -700 or -702.
std::int32_t PreparePageBuffers(ScanSettings& settings, PageState& page);

// Strip buffer, filter windows, tone tables, then StartEnginePage; a page status code.
std::int32_t InitialPointer(ScanSettings& settings, pw5150::ScanParameter& parameter, PageState& page);

// OpenScale, then the engine's parameter, tuning, gamma and scan-start calls.
std::int32_t StartEnginePage(ScanSettings& settings, pw5150::ScanParameter& parameter, PageState& page);

// Reads scanned lines from the engine (or the alternative interface's page buffer).
std::int32_t ReadEngineLines(std::uint8_t* buffer, std::uint32_t lines, std::uint32_t bytes_per_line);

}  // namespace pw::isis
