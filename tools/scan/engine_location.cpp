// Where the scan client finds the engine driver: beside the installed program, else in the build tree it came from.
#include "engine_location.h"

#include <system_error>

#include "platform/dylib/module.h"

namespace pw::scan {

std::filesystem::path EngineLibraryPath() {
  std::error_code ignored;
  const std::filesystem::path installed =
      (dylib::ExecutablePath().parent_path() / PW5150_ENGINE_FROM_BINDIR).lexically_normal();
  if (std::filesystem::is_regular_file(installed, ignored)) return installed;
  return PW5150_ENGINE_LIBRARY;
}

}  // namespace pw::scan
