// What the panel asks of the system: administrator rights, the Windows major version, the Program Files folder.
#pragma once

#include <filesystem>
#include <functional>

namespace pw::configpanel {

// Administrator checks. Elevated: the effective user is root. Administrators
// group: the effective user is root or belongs to a supplementary group "sudo"
// or "wheel". Tests put a policy of their own in place.
struct AdminPolicy {
  std::function<bool()> isElevated;
  std::function<bool()> isGroupMember;
};
const AdminPolicy& Admin();
void SetAdminPolicy(AdminPolicy policy);  // empty functions restore the system's

// The Windows major version the pre-Vista branches test (6 here; injectable).
std::uint32_t OsMajorVersion();
void SetOsMajorVersion(std::uint32_t major);

// "Program Files": $PW5150_ROOT/programfiles, else /opt.
std::filesystem::path ProgramFilesFolder();

}  // namespace pw::configpanel
