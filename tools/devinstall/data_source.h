// The TWAIN data source an installed scanner is given: the one installed beside this program, or its build tree's.
#pragma once

#include <filesystem>

namespace pw::devinstall {

// libPW5150DS.so of this program's width, installed beside it or in its build
// tree; empty when there is none. `install` names it in the device key as the
// data source of that width, so the panel shows its version and the
// button-scan module finds it.
std::filesystem::path DataSourceLibrary();

}  // namespace pw::devinstall
