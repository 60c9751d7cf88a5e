// Runs shell text as a user types it, in a folder of the test's choosing, and keeps what it printed.
#pragma once

#include <filesystem>
#include <string>

namespace pw::walkthrough {

struct ShellRun {
  int exit_code = -1;  // 128 + signal when a signal ended the shell
  std::string output;  // stdout and stderr together
};

// `bash script` in `folder`, ended (SIGKILL) after `timeout_seconds`; the script and
// its output are kept under $PW5150_ROOT while it runs.
ShellRun RunShell(const std::string& script, const std::filesystem::path& folder, int timeout_seconds = 120);

// Text quoted for the shell.
std::string Quoted(const std::string& text);

}  // namespace pw::walkthrough
