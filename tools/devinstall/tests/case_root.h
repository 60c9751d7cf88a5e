// A $PW5150_ROOT of one test case's own, so that what a case installs never meets the next when the program runs whole.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace pw::devinstall::testing {

// A fresh folder beside the process's root rather than inside it: the
// process's root is open to its owner alone, and a case may let another
// account into its own root.
class CaseRoot {
 public:
  CaseRoot() {
    if (const char* value = std::getenv("PW5150_ROOT")) process_root_ = value;
    std::string pattern = (std::filesystem::temp_directory_path() / "pw5150-case-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a root for the case in " << std::filesystem::temp_directory_path();
      return;
    }
    root_ = pattern;
    ::setenv("PW5150_ROOT", root_.c_str(), 1);
  }
  ~CaseRoot() {
    if (process_root_) {
      ::setenv("PW5150_ROOT", process_root_->c_str(), 1);
    } else {
      ::unsetenv("PW5150_ROOT");
    }
    if (!root_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(root_, ignored);
    }
  }
  CaseRoot(const CaseRoot&) = delete;
  CaseRoot& operator=(const CaseRoot&) = delete;

 private:
  std::optional<std::string> process_root_;
  std::filesystem::path root_;
};

// The fixture of every case that installs or registers.
class CaseRootTest : public ::testing::Test {
 private:
  CaseRoot root_;
};

}  // namespace pw::devinstall::testing
