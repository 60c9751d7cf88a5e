// PageState: the buffers and counters of the page being delivered (strip buffer, byte counts, scaling and filter lines, raw dump).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/cv_records.h"
#include "platform/unique_fd.h"

namespace pw::isis {

// Reads `lines` scanned lines of `bytes_per_line` bytes into `buffer`; -700 or -716.
using ScanLineReader = std::function<std::int32_t(std::uint8_t* buffer, std::uint32_t lines,
                                                  std::uint32_t bytes_per_line)>;

struct PageState {
  std::vector<std::uint8_t> Strip;  // kept across pages, grown when too small
  std::uint32_t PageBytesLeft = 0;  // page bytes not yet read into a strip
  std::uint32_t StripBytesLeft = 0;  // processed strip bytes not yet delivered
  std::size_t ReadPosition = 0;     // offset of those bytes in Strip
  std::uint32_t StripCap = 0;      // delivered lines a strip may make (StripLines at the page start)
  std::vector<std::uint8_t> LastLine;  // the last delivered line, for a page whose scan ran short

  // Scaling (made by OpenScale for one page).
  std::vector<std::uint8_t> PrevLine, NextLine, ScaleInput;
  std::vector<std::uint32_t> LineSteps;  // millionths of a line
  std::size_t Cursor = 0;
  bool VerticalEnlarge = false;
  bool ReductionStarted = false;  // the vertical reduction has taken its first line

  // Filter windows, carried from one strip to the next.
  std::array<std::vector<std::uint8_t>, 4> Descreen;  // W0 (oldest) .. W3
  std::array<std::vector<std::uint8_t>, 3> Sharpen;   // above, centre, below
  bool DescreenPrimed = false;  // the page's first line stands in the window
  bool SharpenPrimed = false;

  DeviceParameter CvParameter{};     // the alternative interface's record of the page
  std::uint32_t ScannedLinesRead = 0;  // for the alternative interface's page buffer
  ScanLineReader Reader;               // empty: the engine
  platform::UniqueFd DumpFile;
};

}  // namespace pw::isis
