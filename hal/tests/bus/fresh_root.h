// A root of one test's own below the process's: what one test leaves never meets the next, however the tests of a program are run.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace pw::hal::testing {

class FreshRoot {
 public:
  FreshRoot() {
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (const char* value = std::getenv(kVariables[i])) saved_[i] = value;
    }
    static int count = 0;
    const std::filesystem::path parent =
        saved_[0] ? std::filesystem::path(*saved_[0]) : std::filesystem::temp_directory_path();
    root_ = parent / ("test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(root_);
    ::setenv("PW5150_ROOT", root_.c_str(), 1);
  }
  ~FreshRoot() {
    // The bus and the library folder a test chose go with it.
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kVariables[i]);
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FreshRoot(const FreshRoot&) = delete;
  FreshRoot& operator=(const FreshRoot&) = delete;

 private:
  static constexpr std::array<const char*, 3> kVariables = {"PW5150_ROOT", "PW5150_BUS_ADDRESS", "PW5150_LIBRARY_PATH"};
  std::array<std::optional<std::string>, 3> saved_;
  std::filesystem::path root_;
};

}  // namespace pw::hal::testing
