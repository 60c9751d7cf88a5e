// Which module holds an address, and the program's own file.
#include "platform/dylib/module.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <system_error>

namespace pw::platform::dylib {

namespace {
// An object of this module: its address lies inside whichever program or
// library this copy of the layer was linked into.
const char g_module_anchor = 0;
}  // namespace

std::optional<ModuleInfo> ModuleContaining(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    return std::nullopt;
  }
  ModuleInfo module;
  module.base = info.dli_fbase;
  module.path = info.dli_fname;
  // The loader names the main program by the name it was started with, which
  // may be relative or empty: its file comes from the kernel instead.
  if (module.path.empty() || !module.path.is_absolute()) {
    Dl_info main_info{};
    const auto* main_headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    std::error_code ec;
    if (main_headers != nullptr && dladdr(main_headers, &main_info) != 0 &&
        main_info.dli_fbase == module.base) {
      module.path = ExecutablePath();
    } else {
      module.path = std::filesystem::absolute(module.path, ec);
    }
  }
  return module;
}

ModuleInfo CurrentModule() {
  std::optional<ModuleInfo> module = ModuleContaining(&g_module_anchor);
  return module.value_or(ModuleInfo{nullptr, ExecutablePath()});
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace pw::platform::dylib
