// Running a program copy's registration switch and naming the cause of its exit code.
#include "copy_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "command_parse.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace pw::devinstall {

namespace {

// The exit codes a copy's registration ends with: the low byte of its HRESULT,
// -1 (255) for a name without instance and digit, and the fork's own 127.
struct ExitMeaning {
  int code;
  const char* meaning;
  const char* remedy;
};
// A code not listed here gets no meaning or remedy. The lookup keeps the last matching entry.
constexpr ExitMeaning kExitMeanings[] = {
    {5,
     "a step of it failed or was refused (E_FAIL or access denied): its AppID or class keys, its service "
     "unit, its bus files or the device values could not be written or removed",
     "mend what the copy names and run the command again"},
    {183,
     "another program copy holds the class, AppID or bus name of this digit (ERROR_ALREADY_EXISTS)",
     "unregister the copy it names (pw5150-devinstall remove for its scanner, or that copy run with "
     "-UnregServer), or name a free digit with --digit"},
    {255, "the copy found no instance and digit in its own file name",
     "make the copy again with hal, which names it PW5150HS_<instance>_<digit>"},
    {127, "the program could not be started",
     "name the HAL service program PW5150HS with --program, or install the stack"},
};

// Trailing newlines are dropped first so the result does not end in "; ". For example, "a\nb\n"
// becomes "a; b".
std::string Joined(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "; ");
  return text;
}

}  // namespace

CopyRun RunCopy(const std::filesystem::path& copy, const char* switch_name) {
  CopyRun run;
  int fds[2];
  // If no pipe can be made, the copy is never started and `exit_code` stays -1.
  if (::pipe2(fds, O_CLOEXEC) != 0) return run;
  pw::platform::UniqueFd read_end(fds[0]), write_end(fds[1]);
  const pid_t child = ::fork();
  // In the child, dup2 leaves the copy of the write end on stderr open across exec, while the
  // O_CLOEXEC originals close there. Only an exec that fails reaches the `_exit(127)`.
  if (child == 0) {
    ::dup2(write_end.get(), STDERR_FILENO);
    ::execl(copy.c_str(), copy.c_str(), switch_name, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The parent must close its write end; otherwise `read` would never see end of file and would
  // wait forever after the child exits.
  write_end.reset();
  if (child < 0) return run;
  std::array<char, 4096> buffer;
  // Reads until end of file, retrying reads that a signal interrupted, and stops on any other read
  // error with what it has so far.
  for (ssize_t got; (got = ::read(read_end.get(), buffer.data(), buffer.size())) != 0;) {
    if (got > 0) {
      run.said.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  // Only a normal exit sets the code. A death by signal, or a failed wait, leaves -1.
  if (waited == child && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.said = Joined(std::move(run.said));
  return run;
}

std::string DescribeCopyFailure(const std::filesystem::path& copy, const char* switch_name, const CopyRun& run) {
  std::string text = copy.string() + " " + switch_name;
  // The order of the text is fixed: what ran, how it ended, the known meaning, what the copy said,
  // then the remedy.
  text += run.exit_code < 0 ? std::string(" did not end by itself (a signal ended it, or it could not be started)")
                            : " ended with " + std::to_string(run.exit_code);
  const ExitMeaning* known = nullptr;
  for (const ExitMeaning& meaning : kExitMeanings) {
    if (meaning.code == run.exit_code) known = &meaning;
  }
  if (known != nullptr) text += std::string(": ") + known->meaning;
  if (!run.said.empty()) text += " (the copy said: " + run.said + ")";
  if (known != nullptr) text += std::string("; ") + known->remedy;
  // The root hint is added only when the exit code equals ERROR_ACCESS_DENIED, the first entry of
  // the table.
  return text + NeedsRootHint(run.exit_code == static_cast<int>(win::ERROR_ACCESS_DENIED) ? win::ERROR_ACCESS_DENIED : 0);
}

}  // namespace pw::devinstall
