// One page of an ISIS batch as a compressed PNG file with its resolution.
#pragma once

#include <filesystem>
#include <string>

#include "isishost/batch_scan.h"

namespace pw::isis {

// Writes `page` (1-bit, 8-bit grey or 24-bit RGB) to `path`, which must not
// exist yet; bilevel pages become black-and-white grey pages. Takes the page so
// that its bytes are let go as soon as the file holds them. Returns an empty
// text on success, else why the file was not written.
std::string WritePagePng(BatchPage&& page, const std::filesystem::path& path);

}  // namespace pw::isis
