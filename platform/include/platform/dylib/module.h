// The module (program or shared library) that holds a given address, and its file: GetModuleFileName.
#pragma once

#include <filesystem>
#include <optional>
#include "platform/layer_namespaces.h"

namespace pw::platform::dylib {

struct ModuleInfo {
  const void* base = nullptr;      // where the module is mapped (its handle)
  std::filesystem::path path;      // absolute path of its file
};

// The module that holds `address` (code or data); std::nullopt for an address no
// module holds.
std::optional<ModuleInfo> ModuleContaining(const void* address);

// The caller's own module: this function is linked statically into each
// program and shared library (pw_platform_module), unlike the rest of the layer.
ModuleInfo CurrentModule();

// The running program's file (GetModuleFileName of no module).
std::filesystem::path ExecutablePath();

}  // namespace pw::platform::dylib
