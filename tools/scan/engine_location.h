// Where the scan client finds the engine driver: beside the installed program, else in the build tree it came from.
#pragma once

#include <filesystem>

namespace pw::scan {

// <program's folder>/PW5150_ENGINE_FROM_BINDIR (the installed layout, which
// survives a moved prefix) when that file exists, else the engine this program
// was built with.
std::filesystem::path EngineLibraryPath();

}  // namespace pw::scan
