// The button-scan program started with its output in a file, and waits for the lines that show how far it got.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/child_process.h"

namespace pw::buttonscanapp::testing {

// `command_prefix` runs before the program (e.g. "setpriv ... env ..."), as shell words.
class ProgramWithOutput {
 public:
  ProgramWithOutput(const std::string& program, const std::vector<std::string>& args, std::filesystem::path output,
                    const std::string& command_prefix = "")
      : output_(std::move(output)), process_(Start(program, args, output_, command_prefix)) {}

  pw::testing::ChildProcess& process() { return process_; }

  // The exit status once it ended within `timeout`; nullopt while it runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    if (!status_) status_ = process_.Wait(timeout);
    return status_;
  }

  std::string Output() const {
    std::ifstream in(output_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Whether the program printed `text` before it ended or `deadline` passed:
  // the deadline only keeps a broken program from holding the test for ever.
  bool WaitForOutput(std::string_view text, std::chrono::steady_clock::duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      if (Output().find(text) != std::string::npos) return true;
      // Ended: what it printed is all it will print.
      if (Wait(std::chrono::milliseconds(0)).has_value()) {
        return Output().find(text) != std::string::npos;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  static std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  static pw::testing::ChildProcess Start(const std::string& program, const std::vector<std::string>& args,
                                         const std::filesystem::path& output, const std::string& command_prefix) {
    std::string command = "exec " + command_prefix + " " + Quoted(program);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(output.string()) + " 2>&1";
    return pw::testing::ChildProcess::Spawn("sh", {"-c", command});
  }

  std::filesystem::path output_;
  pw::testing::ChildProcess process_;
  std::optional<int> status_;
};

}  // namespace pw::buttonscanapp::testing
