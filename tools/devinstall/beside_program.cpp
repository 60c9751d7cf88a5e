// Finding a file of the stack from the running program's own place, installed or in a build tree.
#include "beside_program.h"

#include <system_error>

#include "platform/dylib/module.h"

namespace pw::devinstall {

namespace fs = std::filesystem;

fs::path FindBesideProgram(const char* from_bindir, const char* in_build_tree) {
  const fs::path here = platform::dylib::ExecutablePath().parent_path();
  std::error_code ignored;
  if (const fs::path installed = (here / from_bindir).lexically_normal(); fs::is_regular_file(installed, ignored)) {
    return installed;
  }
  // Programs and tests sit a few folders below the build tree's top.
  fs::path folder = here;
  for (int level = 0; level < 5 && !folder.empty(); ++level, folder = folder.parent_path()) {
    if (const fs::path built = folder / in_build_tree; fs::is_regular_file(built, ignored)) return built;
    if (folder == folder.root_path()) break;
  }
  return {};
}

}  // namespace pw::devinstall
