// Stage 31 "Bolt Cis Pack": the three interleaved segments of a contact sensor laid side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

inline constexpr std::uint32_t kNoShufflePlan = 0xFFFFFFFFu;

// The byte shuffles of one 16-byte output chunk, one per 16-byte load (-1
// leaves a zero for the OR).
struct CisShuffleMasks {
  std::int8_t value[3][16];
};

class BoltCisPack {
 public:
  // Refuses a window (dwLeft, dwPixels) that does not lie inside the sensor.
  // `features` are the chain's processor flags: with SSSE3 the line is
  // gathered sixteen bytes a round by byte shuffles.
  StageFault Prepare(const BoltCisPackBlock& block, std::uint32_t features = 0);
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced) const;

  // Pixels of one segment: 1720 at 600 dpi, else 860.
  static std::uint32_t SegmentPixels(std::uint32_t resolution);

 private:
  std::size_t source_line_ = 0;
  std::size_t first_ = 0;  // first table entry of a line
  std::size_t dest_line_ = 0;
  // Source byte of every byte of the unpacked line.
  std::vector<std::uint32_t> table_;

  // Sixteen output bytes whose sources lie within 48 bytes of the line: three
  // loads from the chunk's base and three shuffles gather them. A chunk whose
  // sources spread further has no plan (base kNoShufflePlan) and goes through
  // the table. Both empty without SSSE3.
  std::vector<std::uint32_t> chunk_bases_;
  std::vector<CisShuffleMasks> chunk_masks_;
};

}  // namespace pw::engine::geometry
