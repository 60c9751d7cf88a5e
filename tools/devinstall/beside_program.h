// Finding a file of the stack from the running program's own place, installed or in a build tree.
#pragma once

#include <filesystem>

namespace pw::devinstall {

// `<program's folder>/from_bindir` when it exists (the installed layout, which
// survives a moved prefix), else `in_build_tree` below the nearest folder above
// the program that holds it (a build tree, wherever it lies). Only relative
// paths are compiled in, so no installed file names a build folder. Empty when
// neither exists.
std::filesystem::path FindBesideProgram(const char* from_bindir, const char* in_build_tree);

}  // namespace pw::devinstall
