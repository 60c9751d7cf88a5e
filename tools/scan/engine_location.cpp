// Where the scan client finds its drivers: beside the installed program, else in the build tree it came from.
#include "engine_location.h"

#include <system_error>

#include "platform/dylib/module.h"

namespace pw::scan {

namespace {

std::filesystem::path InstalledElseBuilt(const char* from_bindir, const char* built) {
  std::error_code ignored;
  const std::filesystem::path installed = (dylib::ExecutablePath().parent_path() / from_bindir).lexically_normal();
  if (std::filesystem::is_regular_file(installed, ignored)) return installed;
  return built;
}

}  // namespace

std::filesystem::path EngineLibraryPath() {
  return InstalledElseBuilt(PW5150_ENGINE_FROM_BINDIR, PW5150_ENGINE_LIBRARY);
}

std::filesystem::path LldLibraryPath() { return InstalledElseBuilt(PW5150_LLD_FROM_BINDIR, PW5150_LLD_LIBRARY); }

}  // namespace pw::scan
