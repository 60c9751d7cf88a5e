// The GeneralRead tags answered from what the engine already knows: the INQUIRY data, the endorser's, its kept answers.
#pragma once

#include <cstdint>
#include <optional>

#include "tagged_data/tag_answer.h"

namespace pw::engine::tagged_data {

// The answer of `tag`, or none when the tag is not answered this way.
std::optional<TagAnswer> InquiryAnswer(std::uint16_t tag);

// Tag 10's product name: INQUIRY bytes 16..31 up to the first NUL, without
// trailing blanks, at most 15 characters, then a NUL; empty without a character.
TagAnswer ProductNameAnswer(const std::uint8_t* product);

// Tags 16 and 17: blanks become NULs from the last position down to position 1
// (position 0 is kept whatever it holds), then a NUL after what remains;
// empty when positions 1 onwards are all blank.
TagAnswer TrimmedEndorserText(const std::uint8_t* text, std::size_t size);

}  // namespace pw::engine::tagged_data
