// DeliverPageData and ReadStrip: the page's bytes in strips from the engine through the software steps to the host.
#pragma once

#include <cstdint>

#include "state/page_state.h"
#include "state/scan_settings.h"

namespace pw::isis {

// What a strip's steps need beyond the page settings.
struct StripContext {
  std::uint32_t ToneTableMode = 0;  // 1: the scanner's tone tables on every strip
  std::uint8_t ScanMethod = 0;      // of the page's ScanParameter
  bool Simulate = false;            // every delivered byte 0
};

// Reads the next strip into the page's strip buffer: -700, or -716 when the
// engine read fails or the strip does not fit the buffer.
std::int32_t ReadStrip(ScanSettings& settings, PageState& page);

// Up to `count` bytes of the page into `buffer`: the byte count, or a page
// status code when reading fails. A page delivers exactly OutBytesPerLine x
// OutLines bytes, also when its scan yields fewer lines than that.
std::int32_t DeliverPageData(std::uint8_t* buffer, std::uint32_t count, ScanSettings& settings, PageState& page,
                             const StripContext& context);

// The page's byte counts at its start.
void StartPageDelivery(const ScanSettings& settings, PageState& page);

}  // namespace pw::isis
