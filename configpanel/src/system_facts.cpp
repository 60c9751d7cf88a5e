// Administrator policy, Windows major version and the Program Files folder.
#include "system_facts.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/util/search_path.h"

namespace pw::configpanel {

namespace {

bool SystemElevated() { return geteuid() == 0; }

bool SystemGroupMember() {
  if (geteuid() == 0) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    const group* g = getgrgid(groups[static_cast<std::size_t>(i)]);
    if (g != nullptr && g->gr_name != nullptr &&
        (std::strcmp(g->gr_name, "sudo") == 0 || std::strcmp(g->gr_name, "wheel") == 0)) {
      return true;
    }
  }
  return false;
}

AdminPolicy& Policy() {
  static AdminPolicy policy{SystemElevated, SystemGroupMember};
  return policy;
}

std::uint32_t& Major() {
  static std::uint32_t major = 6;
  return major;
}

}  // namespace

const AdminPolicy& Admin() { return Policy(); }

void SetAdminPolicy(AdminPolicy policy) {
  Policy().isElevated = policy.isElevated ? std::move(policy.isElevated) : SystemElevated;
  Policy().isGroupMember = policy.isGroupMember ? std::move(policy.isGroupMember) : SystemGroupMember;
}

std::uint32_t OsMajorVersion() { return Major(); }
void SetOsMajorVersion(std::uint32_t major) { Major() = major; }

// The stack's one "Program Files" folder, so that the panel edits the INI file
// the drivers read.
std::filesystem::path ProgramFilesFolder() { return support::ProgramFilesFolder(); }

}  // namespace pw::configpanel
