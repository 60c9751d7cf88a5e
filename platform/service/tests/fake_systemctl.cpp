// A stand-in for systemctl over the units under the test's root.
#include "fake_systemctl.h"

#include <filesystem>
#include <system_error>

#include "platform/service/service_unit.h"

namespace pw::platform::service::testing {

namespace {

namespace fs = std::filesystem;

// systemctl's exit codes (LSB): 3 for a unit that is not active, 5 for one not found.
constexpr int kFailed = 1;
// kNotActive answers is-active for any unit not in active_, known or not; kNotFound comes only
// from start.
constexpr int kNotActive = 3;
constexpr int kNotFound = 5;

fs::path WantsLink(const std::string& unit) { return UnitFolder() / "multi-user.target.wants" / unit; }

// "name@instance.service" -> "name@.service"; a unit of another form is itself.
std::string TemplateOf(const std::string& unit) {
  const std::size_t at = unit.find('@');
  const std::size_t dot = unit.rfind('.');
  if (at == std::string::npos || dot == std::string::npos || dot < at) return unit;
  return unit.substr(0, at + 1) + unit.substr(dot);
}

bool Exists(const fs::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still counts; any
  // error reads as absent.
  return fs::exists(fs::symlink_status(path, error));
}

bool UnitFileExists(const std::string& unit) { return Exists(UnitFolder() / TemplateOf(unit)); }

}  // namespace

FakeSystemctl::FakeSystemctl() {
  // The lambda captures this, so the fake must live until its destructor puts back an empty
  // function.
  SetServiceManagerForTesting([this](const std::vector<std::string>& arguments) { return Run(arguments); });
}

FakeSystemctl::~FakeSystemctl() { SetServiceManagerForTesting({}); }

bool FakeSystemctl::IsEnabled(const std::string& unit) const { return Exists(WantsLink(unit)); }

// Arguments starting with "--" are options and everything else is a word, so "start --now x" has
// verb "start" and unit "x". Every call is recorded, including those that fail.
int FakeSystemctl::Run(const std::vector<std::string>& arguments) {
  std::string line;
  std::vector<std::string> words;
  std::set<std::string> options;
  for (const std::string& argument : arguments) {
    line += (line.empty() ? "" : " ") + argument;
    if (argument.rfind("--", 0) == 0) {
      options.insert(argument);
    } else {
      words.push_back(argument);
    }
  }
  commands_.push_back(line);
  if (words.empty()) return kFailed;
  const std::string& verb = words[0];
  if (verb == "daemon-reload") return words.size() == 1 ? 0 : kFailed;
  if (words.size() != 2) return kFailed;
  const std::string& unit = words[1];
  if (verb == "is-active") return IsActive(unit) ? 0 : kNotActive;
  // stop succeeds whether or not the unit ran or exists.
  if (verb == "stop") {
    active_.erase(unit);
    return 0;
  }
  if (verb == "start") {
    if (!UnitFileExists(unit)) return kNotFound;
    // Without its drop-in a template instance has no ExecStart and fails to start.
    if (TemplateOf(unit) != unit && !Exists(UnitFolder() / (unit + ".d"))) return kFailed;
    active_.insert(unit);
    return 0;
  }
  if (verb == "enable") {
    if (!UnitFileExists(unit)) return kFailed;
    std::error_code error;
    fs::create_directories(WantsLink(unit).parent_path(), error);
    // Removing first lets a second enable replace the link. Each call resets error on success, so
    // only create_symlink's outcome decides the answer.
    fs::remove(WantsLink(unit), error);
    fs::create_symlink(UnitFolder() / TemplateOf(unit), WantsLink(unit), error);
    return error ? kFailed : 0;
  }
  if (verb == "disable") {
    if (!UnitFileExists(unit)) return kFailed;
    std::error_code error;
    fs::remove(WantsLink(unit), error);
    // The link goes either way; only --now also stops the unit.
    if (options.count("--now") != 0) active_.erase(unit);
    return error ? kFailed : 0;
  }
  return kFailed;
}

}  // namespace pw::platform::service::testing
