// Writes a scanned page as an 8-bit grey or RGB PNG file that any image viewer opens.
#pragma once

#include <filesystem>
#include <string>

#include "scanned_page.h"

namespace pw::scan {

// Writes `page` to `path`, which must not exist yet: the file appears whole or
// not at all, and an existing file is never replaced. Returns an empty text on
// success, else why the file was not written.
std::string WritePng(const ScannedPage& page, const std::filesystem::path& path);

}  // namespace pw::scan
