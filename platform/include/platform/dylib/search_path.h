// The library search folders: the list that stands in for Windows' Path when a library is named by file.
#pragma once

#include <filesystem>
#include <vector>
#include "platform/layer_namespaces.h"

namespace pw::platform::dylib {

// The list lives in the process environment (kSearchPathVariable, folders
// separated by ':'), so every module of the process sees the same list, and
// child processes inherit it as they would inherit Path. Only absolute folders count; anything else in the variable is
// skipped when searching.
inline constexpr const char* kSearchPathVariable = "PW5150_LIBRARY_PATH";

// The folders in search order.
std::vector<std::filesystem::path> SearchFolders();
// The folder the stack's shared platform library was loaded from. In an
// installed stack that is the module folder holding every module of the
// stack's width, whatever the prefix, so a bare name is looked for there after
// the search folders (Library::OpenFromSearchPath). Empty when it cannot be had.
std::filesystem::path StackModuleFolder();

// Puts a folder first (PrependToPath) or last. False, with the list unchanged,
// for a relative folder, one containing ':' or when the environment cannot be
// set. A folder already in the list moves to the new place instead of doubling.
bool PrependSearchFolder(const std::filesystem::path& folder);
bool AppendSearchFolder(const std::filesystem::path& folder);
// Replaces the whole list (false, list unchanged, if any folder is refused).
bool SetSearchFolders(const std::vector<std::filesystem::path>& folders);

}  // namespace pw::platform::dylib
