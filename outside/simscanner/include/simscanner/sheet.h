// A sheet of paper for the simulated PW5150: its length and the faults it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pw::simscanner {

// Positions are in 1/300 inch from the sheet's leading edge.
struct SheetSpec {
  std::uint32_t length = 3300;               // 11 inches (letter)
  std::optional<std::uint32_t> jam_at;       // the sheet stops here: paper jam
  std::optional<std::uint32_t> multifeed_at; // a second sheet is sensed here
  std::optional<std::uint32_t> skew_at;      // the skew sensor trips here
  std::optional<std::uint32_t> unplug_at;    // the cable comes out here: the read that reaches it fails
  std::uint32_t odd_end_bytes = 0;           // the page end reports this many bytes of a partial line
  bool misfeed = false;                      // the pick roller misses: SCAN answers "no paper"
  // Page ends inside the sheet's image stream (documents fed as one), in bytes
  // of the stream, increasing. With `marks_with_starts` the marks alternate
  // page end and page start. A read whose block holds a mark reports them all
  // through the status word (see SIMULATOR.md).
  std::vector<std::uint32_t> page_marks;
  bool marks_with_starts = false;
};

}  // namespace pw::simscanner
