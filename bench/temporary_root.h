// A benchmark's private $PW5150_ROOT, so that registry and named objects touch no system folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pw::bench {

class TemporaryRoot {
 public:
  TemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pw5150-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      root_ = pattern;
      setenv("PW5150_ROOT", root_.c_str(), 1);
    }
  }
  ~TemporaryRoot() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

 private:
  std::string root_;
};

}  // namespace pw::bench
