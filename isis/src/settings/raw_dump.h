// The raw page dump at DEBUGLEVEL 4: a baseline little-endian TIFF header, the strips appended later.
#pragma once

#include <cstdint>
#include <filesystem>

namespace pw::isis {

// "Raw_%04d.tif" of the page in SAVEPATH.
std::filesystem::path RawDumpPath(std::uint32_t page);

// Creates the file (replacing an old one, never through a symbolic link) with
// its 192-byte header for the image kind (0, 1 bilevel; 2 grey; 3, 4 colour;
// 5 4-bit grey; 7 48-bit colour). 1 on success, 0 when it cannot be written.
std::int32_t WriteRawTiffHeader(const std::filesystem::path& name, std::uint32_t kind, std::uint32_t pixels,
                                std::uint32_t lines, std::uint32_t resolution);

}  // namespace pw::isis
