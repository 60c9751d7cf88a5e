// Building the imprinter blocks.
#include "optional_hardware/imprinter_blocks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

#include "host/wire_words.h"

namespace pw::engine {

namespace {

// Two header bytes, plus a code byte and a length byte per line. The static_assert below pins
// these at 22 and 14, which means 10 text lines and 6 date lines.
constexpr std::size_t kTextBlockHeader = 2 + 2 * pw5150::kImprinterTextLines;  // 22
constexpr std::size_t kDateBlockHeader = 2 + 2 * pw5150::kImprinterDateLines;  // 14

// The value whose bytes in memory are `v` big-endian, as the device takes it.
std::uint32_t WireWord(std::uint32_t v) {
  // PutBe32 lays the bytes out big-endian. Reading them back as a native word gives a value whose
  // in-memory bytes are in device order: 0x01020304 becomes 0x04030201 on a little-endian host and
  // stays unchanged on a big-endian one.
  std::uint8_t bytes[4];
  PutBe32(bytes, v);
  std::uint32_t wire = 0;
  std::memcpy(&wire, bytes, sizeof wire);
  return wire;
}

template <std::size_t Lines>
std::vector<std::uint8_t> Block(std::uint8_t header, const std::uint8_t (&codes)[Lines],
                                const std::uint8_t (&lengths)[Lines], const std::uint8_t* characters) {
  // Layout: the header, a zero byte, a code/length pair per line, then two bytes per character.
  // Ten text lines of lengths 3, 2 and then zeros take 2 + 20 + 10 = 32 bytes. The unsigned 0u
  // start keeps the sum from being done in uint8.
  const std::uint32_t sum = std::accumulate(lengths, lengths + Lines, 0u);
  std::vector<std::uint8_t> block(2 + 2 * Lines + 2 * sum);
  block[0] = header;
  for (std::size_t i = 0; i < Lines; ++i) {
    block[2 + 2 * i] = codes[i];
    block[3 + 2 * i] = lengths[i];
  }
  // The characters are read only when some line has any, so a null pointer with all lengths zero
  // is never dereferenced.
  if (sum > 0) std::copy(characters, characters + 2 * sum, block.begin() + 2 + 2 * Lines);
  return block;
}

}  // namespace

std::uint32_t TextCharacters(const pw5150::ImprinterParameter& p) {
  return std::accumulate(std::begin(p.TextLineLengths), std::end(p.TextLineLengths), 0u);
}

std::uint32_t DateCharacters(const pw5150::ImprinterParameter& p) {
  return std::accumulate(std::begin(p.DateLineLengths), std::end(p.DateLineLengths), 0u);
}

bool HasImprinterData(const pw5150::ImprinterParameter& p, const void* text, const void* graphic) {
  // The date pointer is not checked, because a null date only leaves out the date block.
  if ((p.TextEnable || p.DateMode) && TextCharacters(p) > 0 && !text) return false;
  if (p.GraphicEnable && p.GraphicSize > 0 && !graphic) return false;
  return true;
}

ImprinterState BuildImprinterState(const pw5150::ImprinterParameter& p, const std::uint8_t* text,
                                   const std::uint8_t* graphic, const std::uint8_t* date) {
  static_assert(kTextBlockHeader == 22 && kDateBlockHeader == 14);
  ImprinterState state;
  // With everything off, the default state is returned: no flags and no blocks.
  if (!p.TextEnable && !p.GraphicEnable && !p.DateMode) return state;
  // Flag 0 marks the imprint as in use. Flags 1 and 2 mark texts and graphic, flag 3 carries the
  // date mode's value, and flag 4 asks for the date-format check.
  state.ImprinterFlags[0] = 1;
  if (p.TextEnable) {
    state.ImprinterFlags[1] = 1;
    state.TextParam1 = WireWord(p.TextParam1);
    state.TextParam0 = WireWord(p.TextParam0);
    state.TextParam2 = WireWord(p.TextParam2);
  }
  // A date without texts still gets the text block, built from the text lines.
  if (p.TextEnable || p.DateMode) state.text_block = Block(p.TextHeader, p.TextLineCodes, p.TextLineLengths, text);
  if (p.GraphicEnable) {
    state.ImprinterFlags[2] = 1;
    // The graphic is copied only when GraphicSize > 0; HasImprinterData has made sure the pointer
    // is there in that case.
    if (p.GraphicSize > 0) state.graphic_block.assign(graphic, graphic + p.GraphicSize);
    state.GraphicParam = WireWord(p.GraphicParam);
  }
  if (p.DateMode) {
    state.ImprinterFlags[3] = p.DateMode;
    state.DateParam = WireWord(p.DateParam);
    // With a null date, flag 3 and DateParam are still set, but there is no date block.
    if (date) state.date_block = Block(p.DateHeader, p.DateLineCodes, p.DateLineLengths, date);
  }
  if (p.CheckDateFormat) state.ImprinterFlags[4] = 1;
  return state;
}

}  // namespace pw::engine
