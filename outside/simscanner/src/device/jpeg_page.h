// A page of the simulated PW5150 compressed as the device sends it in its JPEG modes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "simscanner/page_image.h"

namespace pw::simscanner {

// Two 64-byte quantisation tables in natural (row) order: luminance, then chrominance.
using JpegTables = std::array<std::uint8_t, 128>;

// The tables of ITU-T T.81 Annex K (K.1, K.2), which the device holds until the host sends others.
JpegTables AnnexKTables();

// Baseline JPEG of `lines` lines of `pixels` pixels, 8-bit grey or 24-bit RGB,
// compressed with `tables`; empty when the codec fails.
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& image, std::uint32_t pixels,
                                     std::uint32_t lines, bool colour, const JpegTables& tables);

}  // namespace pw::simscanner
