// Running a program copy with a registration switch, and what its exit code means to the one who ran it.
#pragma once

#include <filesystem>
#include <string>

namespace pw::devinstall {

// How a copy's run with one switch ended.
struct CopyRun {
  int exit_code = -1;  // -1: it could not run, or a signal ended it
  std::string said;    // what it wrote to standard error, its lines joined by "; "
};

// Runs `copy` with `switch_name` (e.g. "-Service") and waits for it.
CopyRun RunCopy(const std::filesystem::path& copy, const char* switch_name);

// "<copy> <switch> ended with <code>: <what the code means> (the copy said:
// ...); <what to do>": the exit code is the low byte of the registration's
// result, which alone names no cause.
std::string DescribeCopyFailure(const std::filesystem::path& copy, const char* switch_name, const CopyRun& run);

}  // namespace pw::devinstall
