// Running systemctl directly, with a fixed argument vector and environment.
#include "systemctl.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/service/service_unit.h"

namespace pw::platform::service {

namespace {

const char* SystemctlProgram() {
  for (const char* program : {"/usr/bin/systemctl", "/bin/systemctl"}) {
    // The first executable of the two fixed paths wins. With neither, RunSystemctl fails without
    // spawning anything.
    if (::access(program, X_OK) == 0) return program;
  }
  return nullptr;
}

ServiceManagerCommand& StandIn() {
  static ServiceManagerCommand command;
  return command;
}

}  // namespace

void SetServiceManagerForTesting(ServiceManagerCommand command) { StandIn() = std::move(command); }

bool SystemdManagesUnits() {
  if (StandIn()) return true;
  const char* root = std::getenv("PW5150_ROOT");
  // With a test root, units are only files under it and are never handed to systemd.
  if (root != nullptr && root[0] != '\0') return false;
  std::error_code error;
  return std::filesystem::is_directory("/run/systemd/system", error);
}

bool RunSystemctl(std::initializer_list<const char*> arguments) {
  if (StandIn()) {
    std::vector<std::string> words{"--no-ask-password"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return StandIn()(words) == 0;
  }
  const char* program = SystemctlProgram();
  if (program == nullptr) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  // Never wait for a password prompt nobody answers.
  argv.push_back(const_cast<char*>("--no-ask-password"));
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  // The caller's environment (SYSTEMD_* variables among it) does not steer systemctl.
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* environment[] = {path, nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, program, nullptr, nullptr, argv.data(), environment) != 0) return false;
  int status = 0;
  // Only a wait interrupted by a signal is retried. Any other waitpid failure counts as systemctl
  // failing.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child killed by a signal counts as failure, as does any nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pw::platform::service
