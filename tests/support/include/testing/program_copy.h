// A program of this build, copied where another account can run it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pw::testing {

// The build tree may sit where only its owner enters (a clone under /root), so a
// test that runs one of its programs as another account runs a copy instead: the
// program, the build outputs it loads at run time, and every library either
// links from the build tree, in a folder of their own that every account may
// read and enter.
struct ProgramCopy {
  std::filesystem::path program;  // the copied program
  std::filesystem::path folder;   // the copies' top, which also holds the libraries, for LD_LIBRARY_PATH

  // Where a build output copied with the program lies in the copy.
  std::filesystem::path Copied(const std::string& output) const;
};

// Copies the build output `program` and the build outputs `loaded` (modules it
// loads, programs it starts) into `folder` (made when missing; its parents must
// be open to the other account), each at its own place below the build tree's
// top, so that a program that finds files of the stack beside itself finds the
// copies; the build-tree libraries they link go to `folder` itself. Outputs are
// named relative to the build tree's top or by their absolute paths in it.
// Throws std::runtime_error when a file cannot be copied or a library is missing.
ProgramCopy CopyForAnotherAccount(const std::string& program, const std::filesystem::path& folder,
                                  const std::vector<std::string>& loaded = {});

}  // namespace pw::testing
