// A program of this build, copied where another account can run it.
#pragma once

#include <filesystem>
#include <string>

namespace pw::testing {

// The build tree may sit where only its owner enters (a clone under /root), so a
// test that runs one of its programs as another account runs a copy instead: the
// program and every library it loads from the build tree, side by side in a
// folder of their own that every account may read and enter.
struct ProgramCopy {
  std::filesystem::path program;  // the copied program
  std::filesystem::path folder;   // its libraries, for LD_LIBRARY_PATH
};

// Copies BuildOutput(relative) and its build-tree libraries into `folder` (made
// when missing; its parents must be open to the other account). Throws
// std::runtime_error when the program or one of its libraries cannot be copied.
ProgramCopy CopyForAnotherAccount(const std::string& relative, const std::filesystem::path& folder);

}  // namespace pw::testing
