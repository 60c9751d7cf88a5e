// Where the scan client finds its drivers: beside the installed program, else in the build tree it runs from.
#pragma once

#include <filesystem>

namespace pw::scan {

// Each: <program's folder>/../lib/pw5150/<file> when installed, else the file
// in the build tree above the program; empty when neither exists.
std::filesystem::path EngineLibraryPath();
std::filesystem::path LldLibraryPath();
// The in-process HAL and the buffer classes, for the scan through the HAL.
std::filesystem::path InprocHalLibraryPath();
std::filesystem::path BufferClassesLibraryPath();

}  // namespace pw::scan
