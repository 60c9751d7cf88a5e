// The file version of a module (a shared library or program of this system).
#pragma once

#include <filesystem>
#include <string>

namespace pw::support {

// Every module that links the support utilities carries its version in an ELF
// note (section ".note.pw5150.version", owner "PW5150", type 1, the text as
// Windows writes a FileVersion, "1, 0, 0, 0"), so the version is read from the
// file itself. Answers "X, X, X, X" when the file cannot be read, is no ELF
// file or carries no such note.
std::string GetFileVersionString(const std::filesystem::path& path);

}  // namespace pw::support
