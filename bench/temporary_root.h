// A benchmark's private $PW5150_ROOT, so that registry and named objects touch no system folder.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/reach.h"

namespace pw::bench {

// Where a benchmark that makes a root per run makes them: below the caller's
// PW5150_ROOT when set (read before any run sets it), else the temporary folder.
inline std::filesystem::path FolderForRunRoots() {
  if (const char* root = std::getenv("PW5150_ROOT"); root != nullptr && root[0] != '\0') return root;
  std::error_code unset;
  std::filesystem::path folder = std::filesystem::temp_directory_path(unset);
  return unset ? std::filesystem::path("/tmp") : folder;
}

// Made and set on construction (a failure throws: a benchmark must never run
// against the system's folders), removed with everything in it on destruction.
class TemporaryRoot {
 public:
  // Where other accounts may pass, as the flood benchmarks' other accounts must.
  TemporaryRoot() : TemporaryRoot(pw::testing::FolderForTemporaryRoots()) {}
  // Made below `parent` in place of the temporary folder.
  explicit TemporaryRoot(const std::filesystem::path& parent) {
    std::string pattern = (parent / "pw5150-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary root under " + parent.string() + ": " + std::strerror(errno));
    }
    root_ = pattern;
    setenv("PW5150_ROOT", root_.c_str(), 1);
  }
  ~TemporaryRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace pw::bench
