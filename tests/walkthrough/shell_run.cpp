// Runs shell text as a user types it, in a folder of the test's choosing, and keeps what it printed.
#include "shell_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace pw::walkthrough {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellRun RunShell(const std::string& script, const std::filesystem::path& folder, int timeout_seconds) {
  ShellRun run;
  // The script goes through a file: a walk-through is longer than a command line wants.
  const std::filesystem::path file = folder / ".walkthrough-script.sh";
  std::ofstream(file) << script;
  const std::string command = "cd " + Quoted(folder.string()) + " && timeout -s KILL " +
                              std::to_string(timeout_seconds) + " bash " + Quoted(file.string()) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return run;
}

}  // namespace pw::walkthrough
