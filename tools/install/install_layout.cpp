// What the install makes and where, as cmake/Install.cmake wrote it down, read for the uninstall.
#include "install_layout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bus_name.h"
#include "hal/coclasses.h"

namespace pw::install {

namespace {

// Exact match of whole entries; a file listed twice still counts once here.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A name of one part, below a folder of the stack's own.
bool OnePart(const std::optional<std::string>& relative) {
  // Only a name directly inside the folder counts: a nullopt `relative` (not below it) or one
  // holding a '/' (a deeper path) is refused.
  return relative && relative->find('/') == std::string::npos;
}

// An empty relative part gives the folder itself, so a file with no folder of its own writes into
// the base; the root case avoids a doubled slash ("/" and "udev" give "/udev").
std::string Joined(const std::string& folder, const std::string& relative) {
  if (relative.empty()) return folder;
  return folder == "/" ? "/" + relative : folder + "/" + relative;
}

std::string FolderOf(const std::string& file) { return std::filesystem::path(file).parent_path().string(); }

// Every folder the install writes into.
std::vector<std::string> Leaves(const Layout& layout, const std::string& prefix) {
  // The /etc copies of the lib and share files are always counted, so they can be found even when
  // the prefix is refused below.
  std::vector<std::string> leaves = layout.above_state;
  for (const std::string& file : layout.lib_files) leaves.push_back(Joined("/etc", FolderOf(file)));
  for (const std::string& file : layout.share_files) leaves.push_back(Joined("/etc", FolderOf(file)));
  // A prefix that is not plain contributes none of its folders, so FolderArea then finds nothing
  // below it.
  if (!IsPlain(prefix)) return leaves;
  leaves.push_back(Joined(prefix, layout.bindir));
  for (const std::string& folder : layout.own_folders) leaves.push_back(Joined(prefix, folder));
  for (const std::string& file : layout.lib_files) leaves.push_back(Joined(prefix, Joined("lib", FolderOf(file))));
  for (const std::string& file : layout.share_files) leaves.push_back(Joined(prefix, Joined("share", FolderOf(file))));
  return leaves;
}

}  // namespace

std::optional<Layout> BuiltLayout(std::string& error) {
  // PW5150_INSTALL_LAYOUT is a string literal at build time, which lets the error message below
  // join it by literal concatenation.
  std::ifstream text(PW5150_INSTALL_LAYOUT);
  if (!text) {
    error = "cannot read the install's layout " PW5150_INSTALL_LAYOUT " (cmake writes it when configuring)";
    return std::nullopt;
  }
  std::optional<Layout> layout = ReadLayout(text, error);
  if (!layout) return std::nullopt;
  std::ifstream tmpfiles(PW5150_TMPFILES_ENTRY);
  if (!tmpfiles) {
    error = "cannot read the tmpfiles.d entry " PW5150_TMPFILES_ENTRY;
    return std::nullopt;
  }
  // The state folders come only from the tmpfiles.d entry, never from the layout file.
  layout->state = StateFolders(tmpfiles);
  // The bus policies are named by the code, not by cmake: the install puts
  // what pw5150-static-files wrote, a policy for each of these bus names.
  for (const com::CLSID& clsid : hal::kScannerCoclasses) {
    // One policy per scanner coclass is appended to the share files, so FileArea and Leaves treat
    // them like any file cmake listed.
    layout->share_files.push_back(BusPolicy(hal::bus::BusNameOf(clsid)));
  }
  return layout;
}

std::optional<Layout> ReadLayout(std::istream& text, std::string& error) {
  Layout layout;
  std::string line;
  while (std::getline(text, line)) {
    if (line.empty() || line.front() == '#') continue;
    // With no tab the whole line becomes the kind and the value stays empty, so that line is
    // refused just below, as is "own<tab>" with nothing after it.
    const std::size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab);
    const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (value.empty()) {
      error = "the install's layout has a line without its value: " + line;
      return std::nullopt;
    }
    if (kind == "programs") {
      layout.bindir = value;
    } else if (kind == "own") {
      layout.own_folders.push_back(value);
    } else if (kind == "lib") {
      layout.lib_files.push_back(value);
    } else if (kind == "above-state") {
      layout.above_state.push_back(value);
    } else {
      error = "the install's layout has a line of no kind it holds: " + line;
      return std::nullopt;
    }
  }
  return layout;
}

// Relative to /etc or to the prefix's share, as the share files are.
std::string BusPolicy(const std::string& bus_name) { return "dbus-1/system.d/" + bus_name + ".conf"; }

std::vector<std::string> StateFolders(std::istream& tmpfiles) {
  std::vector<std::string> all;
  std::string line;
  while (std::getline(tmpfiles, line)) {
    std::istringstream fields(line);
    std::string type, path;
    if (fields >> type >> path && type == "d") all.push_back(path);
  }
  std::vector<std::string> outermost;
  for (const std::string& path : all) {
    // A path is dropped when it lies below another listed path: from /var/lib/pw5150 and
    // /var/lib/pw5150/dbus only the first stays. Below is strict, so a path never hides itself.
    const bool inner = std::any_of(all.begin(), all.end(), [&](const std::string& other) {
      return Below(path, other).has_value();
    });
    if (!inner) outermost.push_back(path);
  }
  return outermost;
}

bool IsPlain(const std::string& path) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  std::size_t start = 1;
  // The loop ends once `start` passes the end; "/usr/local" gives the parts usr and local, while
  // "/usr//x" gives an empty part and "/" is refused by size.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> Below(const std::string& path, const std::string& folder) {
  // The trailing '/' makes the match whole names: "/etcx" is not below "/etc". A path equal to the
  // folder is not below it either, since it is no longer than `base`.
  const std::string base = folder == "/" ? "/" : folder + "/";
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return std::nullopt;
  return path.substr(base.size());
}

std::string FileArea(const Layout& layout, const std::string& prefix, const std::string& path) {
  if (IsPlain(prefix)) {
    if (const std::optional<std::string> relative = Below(path, prefix)) {
      const std::optional<std::string> program = Below(*relative, layout.bindir);
      // With prefix /usr, "/usr/bin/pw5150-devinstall" gives "bin/pw5150-devinstall" and then
      // "pw5150-devinstall", so it lies in the prefix.
      if (OnePart(program) && program->starts_with("pw5150-")) return prefix;
      for (const std::string& folder : layout.own_folders) {
        if (OnePart(Below(*relative, folder))) return prefix;
      }
      const std::optional<std::string> lib = Below(*relative, "lib");
      const std::optional<std::string> share = Below(*relative, "share");
      if ((lib && Contains(layout.lib_files, *lib)) || (share && Contains(layout.share_files, *share))) return prefix;
    }
  }
  const std::optional<std::string> etc = Below(path, "/etc");
  if (etc && (Contains(layout.lib_files, *etc) || Contains(layout.share_files, *etc))) return "/etc";
  return "";
}

std::string FolderArea(const Layout& layout, const std::string& prefix, const std::string& folder) {
  if (!IsPlain(folder)) return "";
  for (const std::string& leaf : Leaves(layout, prefix)) {
    // A folder counts when it is a leaf or lies above one: with leaf /usr/lib/udev/rules.d and
    // prefix /usr, the folder /usr/lib gives "/usr". /usr itself is not below the prefix and gives
    // "/".
    if (leaf != folder && !Below(leaf, folder)) continue;
    if (IsPlain(prefix) && Below(folder, prefix)) return prefix;
    if (Below(folder, "/etc")) return "/etc";
    return "/";
  }
  return "";
}

}  // namespace pw::install
