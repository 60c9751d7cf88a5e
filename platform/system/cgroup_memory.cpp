// Memory limits of the process's cgroups, read up the hierarchy to the mount's root.
#include "cgroup_memory.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "proc_text.h"

namespace pw::platform::system_detail {

namespace {

// v1 writes "no limit" as a page-rounded 2^63-1; anything this large is none.
constexpr std::uint64_t kUnlimitedV1 = std::uint64_t{1} << 62;

// One line of the process's cgroup file that names a memory hierarchy: v2 for the unified line, v1
// for a line that lists the memory controller.
struct Hierarchy {
  bool v2;
  std::string path;  // the process's cgroup, from the hierarchy's root
};

struct Mount {
  std::string root;                 // the part of the hierarchy that is mounted
  std::filesystem::path mount_point;
};

// Splits at every separator and keeps empty pieces: "a,,b" gives "a", "", "b", and an empty text
// gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool Contains(const std::vector<std::string_view>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits, the first from 0 to 3 so the value fits in
    // a byte, is decoded; the digits 0, 4, 0 give 0*64 + 4*8 + 0 = 32. Anything else is copied as
    // it is.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// Each line is id:controllers:path, and lines with fewer than two colons are skipped. "0::/a"
// gives a v2 hierarchy at /a, "4:cpu,memory:/b" gives a v1 one at /b, and the path keeps any
// further colons.
std::vector<Hierarchy> MemoryHierarchies(std::string_view self_cgroup) {
  std::vector<Hierarchy> found;
  for (const std::string_view line : Split(self_cgroup, '\n')) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (id == "0" && controllers.empty()) {
      found.push_back({true, path});
    } else if (Contains(Split(controllers, ','), "memory")) {
      found.push_back({false, path});
    }
  }
  return found;
}

// Field 3 is the mounted root and field 4 the mount point; after the lone "-" come the type and
// the super options (dash[3]). A v1 mount matches only when its options include memory, and the
// first matching line wins.
std::optional<Mount> FindMount(std::string_view mountinfo, bool v2) {
  for (const std::string_view line : Split(mountinfo, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const bool match = v2 ? type == "cgroup2" : (type == "cgroup" && Contains(Split(dash[3], ','), "memory"));
    if (match) return Mount{Unescape(fields[3]), Unescape(fields[4])};
  }
  return std::nullopt;
}

// The process's folder in the mounted hierarchy, or the mount point itself when
// the process's cgroup lies outside the mounted part (another cgroup namespace).
std::filesystem::path CgroupFolder(const Mount& mount, const std::string& path) {
  // The cgroup path must equal the mount's root or lie below it at a '/' boundary: with root "/a",
  // "/a/b" maps to "b", but "/ab" falls back to the mount point.
  std::string_view inside = path;
  if (mount.root != "/") {
    if (!inside.starts_with(mount.root) ||
        (inside.size() > mount.root.size() && inside[mount.root.size()] != '/')) {
      return mount.mount_point;
    }
    inside.remove_prefix(mount.root.size());
  }
  while (inside.starts_with('/')) inside.remove_prefix(1);
  // Any ".." in the remainder, or a folder that does not exist, also falls back to the mount
  // point, so the walk upward never starts outside the mount.
  if (inside.find("..") != std::string_view::npos) return mount.mount_point;
  std::filesystem::path folder = mount.mount_point / std::filesystem::path(inside);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return mount.mount_point;
  return folder;
}

// A missing or unparsable file gives no limit. A v2 file starting with "max" means no limit, and a
// v1 value at or above 2^62 is treated as none.
std::optional<std::uint64_t> ReadLimit(const std::filesystem::path& file, bool v2) {
  const auto text = ReadTextFile(file);
  if (!text) return std::nullopt;
  if (v2 && std::string_view(*text).starts_with("max")) return std::nullopt;
  const auto value = ParseLeadingNumber(*text);
  if (!value || (!v2 && *value >= kUnlimitedV1)) return std::nullopt;
  return value;
}

// The minimum is kept separately for each field, so the smallest limit and the least headroom may
// come from different levels.
void Merge(std::optional<CgroupMemory>& into, const CgroupMemory& level) {
  if (!into) {
    into = level;
    return;
  }
  into->smallest_limit = std::min(into->smallest_limit, level.smallest_limit);
  into->headroom = std::min(into->headroom, level.headroom);
}

// Walks from the process's folder up to the mount point and merges each level that has a limit;
// levels without one are skipped.
void ReadHierarchy(const Mount& mount, const Hierarchy& hierarchy, std::optional<CgroupMemory>& result) {
  const char* limit_name = hierarchy.v2 ? "memory.max" : "memory.limit_in_bytes";
  const char* usage_name = hierarchy.v2 ? "memory.current" : "memory.usage_in_bytes";
  std::filesystem::path folder = CgroupFolder(mount, hierarchy.path);
  while (true) {
    if (const auto limit = ReadLimit(folder / limit_name, hierarchy.v2)) {
      // Usage goes through the v1 rules, so a missing usage counts as 0. Headroom is the limit
      // minus usage, clamped at 0: a limit of 100 with a usage of 130 gives 0.
      const std::uint64_t usage = ReadLimit(folder / usage_name, false).value_or(0);
      Merge(result, CgroupMemory{*limit, *limit > usage ? *limit - usage : 0});
    }
    // The walk stops at the mount point, or at a path that has no distinct parent.
    if (folder == mount.mount_point || !folder.has_parent_path() || folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
}

}  // namespace

// If either file cannot be read, the result is nullopt. Every memory hierarchy listed, v1 or v2,
// is merged into one result, and a hierarchy with no matching mount is skipped.
std::optional<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& self_cgroup,
                                             const std::filesystem::path& self_mountinfo) {
  const auto cgroups = ReadTextFile(self_cgroup);
  const auto mountinfo = ReadTextFile(self_mountinfo);
  if (!cgroups || !mountinfo) return std::nullopt;

  std::optional<CgroupMemory> result;
  for (const Hierarchy& hierarchy : MemoryHierarchies(*cgroups)) {
    if (const auto mount = FindMount(*mountinfo, hierarchy.v2)) ReadHierarchy(*mount, hierarchy, result);
  }
  return result;
}

}  // namespace pw::platform::system_detail
