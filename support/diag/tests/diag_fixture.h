// What the diagnostic-sink tests share: configuration files, installed emitters and the emitted lines.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diagconfig/diag_config.h"
#include "platform/root.h"

namespace pw::support::testing {

namespace fs = std::filesystem;

// Trusted emitters are root's: the cases that install one need to run as root.
#define PW_REQUIRE_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to install a root-owned emitter"

inline void WriteConfig(const std::string& text) {
  const fs::path file = diagconfig::ConfigFilePath();
  fs::create_directories(file.parent_path());
  const fs::path temp = file.string() + ".new";
  std::ofstream(temp) << text;
  fs::rename(temp, file);
}

// Copies a built library into a folder of the temporary root with the given
// modes; tests run as root, so both are root's unless chowned.
inline fs::path InstallLibrary(const fs::path& built, const std::string& folder_name, mode_t folder_mode = 0755,
                               mode_t file_mode = 0644) {
  const fs::path folder = platform::AreaFolder(platform::Area::Data).parent_path() / folder_name;
  fs::create_directories(folder);
  ::chmod(folder.c_str(), folder_mode);
  const fs::path file = folder / built.filename();
  // Written beside it and moved into place: the sink may still have the old file mapped.
  const fs::path temp = file.string() + ".new";
  fs::copy_file(built, temp, fs::copy_options::overwrite_existing);
  ::chmod(temp.c_str(), file_mode);
  fs::rename(temp, file);
  return file;
}

inline fs::path EmitterLibrary() { return PW_TEST_EMITTER; }
inline fs::path NoEmitLibrary() { return PW_TEST_NO_EMIT; }

// The emitter's lines, each split at its tabs.
inline std::vector<std::vector<std::string>> EmittedLines() {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(platform::AreaFolder(platform::Area::Logs) / "diagnostics.log");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// Waits for a condition that only a failure leaves false for long.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace pw::support::testing
