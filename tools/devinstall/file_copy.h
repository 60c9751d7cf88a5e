// A file copied byte for byte into a new file, failing with the error the copy really met.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace pw::devinstall {

// Copies `from` into the new file `to` (which must not exist yet) with
// `from`'s permissions. On failure nothing is left at `to`, and the error is
// the one the writing met: std::filesystem::copy_file words a write cut short
// by a full disk as an input/output error.
std::error_code CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to);

// What a user reads when `needed` bytes did not fit in `folder`:
// "the disk is full (X KiB free, Y KiB needed)".
std::string DiskFullWords(const std::filesystem::path& folder, std::uintmax_t needed);

}  // namespace pw::devinstall
