// Writes a scanned ISIS page as a PNG file (1-bit, 8-bit grey or RGB) without a compression library, so that both widths write pages.
#pragma once

#include <filesystem>
#include <string>

#include "isishost/batch_scan.h"

namespace pw::isis {

// Writes `page` to `path` (replacing nothing: an existing file is an error).
// A line-art page's set bits are black. Returns an empty text on success,
// else why the file was not written.
std::string WritePagePng(const BatchPage& page, const std::filesystem::path& path);

}  // namespace pw::isis
