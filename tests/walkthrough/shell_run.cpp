// Runs shell text as a user types it, in a folder of the test's choosing, and keeps what it printed.
#include "shell_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pw::walkthrough {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellRun RunShell(const std::string& script, const std::filesystem::path& folder, int timeout_seconds) {
  ShellRun run;
  // The script and what it prints go through files: a walk-through is longer
  // than a command line wants, and a program it leaves in the background would
  // hold a pipe open after the shell ended.
  // Kept in the test's own root, never in `folder` (which may be the checkout).
  const std::filesystem::path scratch = std::getenv("PW5150_ROOT");
  const std::filesystem::path file = scratch / ".walkthrough-script.sh";
  const std::filesystem::path log = scratch / ".walkthrough-output.txt";
  std::ofstream(file) << script;
  // timeout runs the script in a process group of its own, which a signal to
  // the test run's group misses: it gets SIGTERM when this process ends, and
  // hands it on to the script's group.
  const std::string command = "cd " + Quoted(folder.string()) + " && exec setpriv --pdeathsig TERM timeout -s KILL " +
                              std::to_string(timeout_seconds) + " bash " + Quoted(file.string()) + " >" +
                              Quoted(log.string()) + " 2>&1 </dev/null";
  const int status = std::system(command.c_str());
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(log, ignored);
  return run;
}

}  // namespace pw::walkthrough
