// The JPEG quantisation and Huffman tables the engine keeps for its JPEG scans (tags 0x4001..0x400A).
//
// They start as the example tables of the JPEG standard (ITU-T T.81 Annex K).
// The scan shares the two quantisation tables: the I/O thread sends or reads
// them at a JPEG job's start and the reader replaces them with each page's, so
// reading them back gives the tables of the last JPEG page. Process-wide and
// unguarded: callers change them outside a scan only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pw::engine::tagged_data {

inline constexpr std::size_t kQuantisationSize = 64;
inline constexpr std::size_t kHuffmanCountsSize = 16;
inline constexpr std::size_t kHuffmanValuesRoom = 256;

struct HuffmanTable {
  std::array<std::uint8_t, kHuffmanCountsSize> counts{};
  std::array<std::uint8_t, kHuffmanValuesRoom> values{};
  // The sum of the counts, bounded by the room for values.
  std::size_t ValueLength() const;
};

struct JpegTables {
  std::array<std::uint8_t, kQuantisationSize> luminance_quantisation{};    // natural order
  std::array<std::uint8_t, kQuantisationSize> chrominance_quantisation{};
  HuffmanTable ac_luminance, dc_luminance, ac_chrominance, dc_chrominance;
};

inline constexpr std::uint16_t kFirstJpegTag = 0x4001;
inline constexpr std::uint16_t kLastJpegTag = 0x400A;

JpegTables& KeptJpegTables();
// The Annex K tables.
JpegTables DefaultJpegTables();

// The bytes behind a JPEG tag as they stand now (a value table as long as its
// counts say); empty for other tags.
std::span<std::uint8_t> JpegTableForTag(std::uint16_t tag);

}  // namespace pw::engine::tagged_data
