// A service manager for the units under a test's root: systemctl's commands answered as systemctl answers them.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace pw::platform::service::testing {

// Stands in for systemctl while it lives (SetServiceManagerForTesting): it
// keeps which units run, and enables and disables them by the wants links
// systemctl makes. A unit is found when its template is in the unit folder; a
// template instance starts only with its drop-in (which holds its ExecStart).
// Verbs it does not know fail as systemctl's unknown verbs do.
class FakeSystemctl {
 public:
  FakeSystemctl();
  ~FakeSystemctl();
  FakeSystemctl(const FakeSystemctl&) = delete;
  FakeSystemctl& operator=(const FakeSystemctl&) = delete;

  bool IsActive(const std::string& unit) const { return active_.count(unit) != 0; }
  bool IsEnabled(const std::string& unit) const;
  // Every command line it was given, the words joined by blanks.
  const std::vector<std::string>& commands() const { return commands_; }

  // What `systemctl <arguments>` answers (its exit code).
  int Run(const std::vector<std::string>& arguments);

 private:
  std::set<std::string> active_;
  std::vector<std::string> commands_;
};

}  // namespace pw::platform::service::testing
