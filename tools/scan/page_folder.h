// The folder one scan's pages go to, and the page file names that keep their order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scanned_page.h"

namespace pw::scan {

// "page-001-front.png", "page-001-rear.png", ...: sorted by name they are in feeding order.
std::string PageFileName(std::uint32_t sheet, PageSide side, const char* extension = "png");

// A new folder "scan-YYYYMMDD-HHMMSS" (with "-2", "-3" ... when taken) under
// $PW5150_ROOT/scans, or ./scans when PW5150_ROOT is unset. Throws
// std::filesystem::filesystem_error when it cannot be made. `made`, when
// given, is told the folders made, outermost first.
std::filesystem::path MakeRunFolder(std::vector<std::filesystem::path>* made = nullptr);

// Makes `folder` (and its parents) when missing. Returns an empty text when
// pages may go there, else why not: it is not a folder, cannot be made, or
// already holds scanned pages that this scan would mix with. `made`, when
// given, is told the folders made, outermost first.
std::string PrepareFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>* made = nullptr);

// Makes `folder` and its missing parents; `made` is told the folders made,
// outermost first (also those made before a later step failed). An empty
// text, or why the folder cannot be made.
std::string MakeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made);
// Removes those of `made` (outermost first, as MakeFolders tells them) that
// are empty, innermost first: a run that wrote nothing leaves none behind.
void RemoveEmptyFolders(const std::vector<std::filesystem::path>& made);

// Whether the file is a scanned page by its name ("page-....png" or ".jpg").
bool IsPageFile(const std::filesystem::path& file);

}  // namespace pw::scan
