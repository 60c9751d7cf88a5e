// Whether other accounts reach a test's files, and where a test's temporary roots go so that they do.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pw::testing {

// The first folder on the way from / to `folder` (itself included) that an
// account other than its owner and outside its group may not pass (no x for
// others); nullopt when every one lets it pass. Throws
// std::filesystem::filesystem_error when `folder` is missing.
std::optional<std::filesystem::path> FolderClosedToOthers(const std::filesystem::path& folder);

// The folder a test process or a benchmark makes its temporary root in: the
// temporary folder ($TMPDIR, else /tmp) when other accounts may pass every
// folder on the way to it, since a case that runs code as another account opens
// its root to that account, not the folders above it; else /tmp, as a per-user
// temporary folder (0700) keeps every other account out. Throws
// std::runtime_error naming the folders that close both.
std::filesystem::path FolderForTemporaryRoots();

// Why this process's account cannot reach `path`: the first folder on the way
// that it may not pass (or the part that is missing), with that folder's owner
// and mode; "" when it reaches it.
std::string WhyThisAccountCannotReach(const std::filesystem::path& path);

}  // namespace pw::testing
