// Test entry point: every test process runs in a fresh temporary $PW5150_ROOT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  std::string pattern = (std::filesystem::temp_directory_path() / "pw5150-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path root = pattern;
  setenv("PW5150_ROOT", root.c_str(), 1);

  const pid_t owner = getpid();
  const int result = RUN_ALL_TESTS();
  // A forked child that returns through main must not remove its parent's root.
  if (getpid() == owner) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}
