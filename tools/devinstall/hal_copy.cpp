// Making and registering a HAL service program copy, and writing a private bus configuration.
#include "hal_copy.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "private_bus.h"

namespace pw::devinstall {

namespace fs = std::filesystem;

namespace {

// The "Program Files" folder of the stack.
fs::path ProgramFolder() {
  const char* root = std::getenv("PW5150_ROOT");
  return root && *root ? fs::path(root) / "programfiles" : fs::path("/opt/pw5150");
}

bool FourDigits(const std::string& text) {
  return text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Runs the copy with one switch; its exit code, or -1 when it cannot run.
int RunCopy(const fs::path& copy, const char* switch_name) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(copy.c_str(), copy.c_str(), switch_name, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int InstallHalCopy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string instance;
  std::string digit = "0";
  std::string program = PW_HAL_SERVICE_PROGRAM;
  // As a service the copy makes the device-online event and watches its
  // device; a plain local server does neither.
  bool local_server = false;
  bool usage = false;
  for (std::size_t i = 1; i < args.size() && !usage; ++i) {
    if (args[i] == "--local-server") {
      local_server = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      usage = true;
      break;
    }
    if (args[i] == "--instance") instance = args[++i];
    else if (args[i] == "--digit") digit = args[++i];
    else if (args[i] == "--program") program = args[++i];
    else return err << "pw5150-devinstall: unknown option " << args[i] << "\n", 2;
  }
  if (usage || !FourDigits(instance) || digit.size() != 1 || digit[0] < '0' || digit[0] > '9') {
    err << "pw5150-devinstall: hal needs --instance NNNN and takes --digit 0-9, --program PATH and --local-server\n";
    return 2;
  }
  std::error_code error;
  fs::create_directories(ProgramFolder(), error);
  const fs::path copy = ProgramFolder() / ("PW5150HS_" + instance + "_" + digit);
  fs::remove(copy, error);
  // A hard link or a copy: the program reads its name through its own link.
  fs::create_hard_link(program, copy, error);
  if (error) fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
  if (error) {
    err << "pw5150-devinstall: cannot make " << copy << ": " << error.message() << "\n";
    return 1;
  }
  const char* registration = local_server ? "-RegServer" : "-Service";
  const int result = RunCopy(copy, registration);
  if (result != 0) {
    err << "pw5150-devinstall: " << copy << " " << registration << " ended with " << result << "\n";
    return 1;
  }
  out << "registered " << copy.string() << (local_server ? "" : " as a service")
      << "\n";
  return 0;
}

int WriteBusConfig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return err << "pw5150-devinstall: bus-config takes no options\n", 2;
  const fs::path file = hal::service::WritePrivateBusConfig();
  if (file.empty()) {
    err << "pw5150-devinstall: bus-config needs PW5150_ROOT and a writable folder under it\n";
    return 1;
  }
  out << file.string() << "\n" << hal::service::PrivateBusAddress() << "\n";
  return 0;
}

}  // namespace pw::devinstall
