// What the install makes and where: the same names cmake/Install.cmake gives them.
#include "install_layout.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bus_name.h"
#include "hal/coclasses.h"

namespace pw::install {

namespace {

// The files the system reads, below the folder the install gives them:
// /etc for prefix /usr/local, else PREFIX/lib (for udev, tmpfiles.d and
// systemd) and PREFIX/share (for D-Bus).
const std::vector<std::string>& LibConfigFiles() {
  static const std::vector<std::string> files = {
      "udev/rules.d/60-pw5150.rules",
      "tmpfiles.d/pw5150.conf",
      "systemd/system/pw5150hs@.service",
      "systemd/system/pw5150-objects.service",
      "systemd/system/multi-user.target.wants/pw5150-objects.service",
  };
  return files;
}

// The package's bus policies: one for each program copy's bus name.
const std::vector<std::string>& ShareConfigFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> names;
    for (const com::CLSID& clsid : hal::kScannerCoclasses) {
      names.push_back("dbus-1/system.d/" + hal::bus::BusNameOf(clsid) + ".conf");
    }
    return names;
  }();
  return files;
}

// The folders the install writes its files into, below their config folder.
constexpr const char* kLibConfigFolders[] = {"udev/rules.d", "tmpfiles.d", "systemd/system/multi-user.target.wants"};
constexpr const char* kShareConfigFolder = "dbus-1/system.d";

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A name of one part, below a folder of the stack's own.
bool OnePart(const std::optional<std::string>& relative) {
  return relative && relative->find('/') == std::string::npos;
}

std::string Joined(const std::string& folder, const std::string& relative) {
  return folder == "/" ? "/" + relative : folder + "/" + relative;
}

// Every folder the install writes into.
std::vector<std::string> Leaves(const Layout& layout, const std::string& prefix) {
  std::vector<std::string> leaves = {"/var/lib", "/var/log", Joined("/etc", kShareConfigFolder)};
  for (const char* folder : kLibConfigFolders) leaves.push_back(Joined("/etc", folder));
  if (!IsPlain(prefix)) return leaves;
  for (const std::string& folder :
       {layout.bindir, layout.libdir + "/pw5150", layout.datarootdir + "/doc/pw5150",
        "share/" + std::string(kShareConfigFolder)}) {
    leaves.push_back(Joined(prefix, folder));
  }
  for (const char* folder : kLibConfigFolders) leaves.push_back(Joined(prefix, "lib/" + std::string(folder)));
  return leaves;
}

}  // namespace

std::optional<Layout> BuiltLayout() {
  std::ifstream tmpfiles(PW5150_TMPFILES_ENTRY);
  if (!tmpfiles) return std::nullopt;
  Layout layout;
  layout.bindir = PW5150_INSTALL_BINDIR;
  layout.libdir = PW5150_INSTALL_LIBDIR;
  layout.datarootdir = PW5150_INSTALL_DATAROOTDIR;
  layout.state = StateFolders(tmpfiles);
  return layout;
}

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
  const std::string base = folder == "/" ? "/" : folder + "/";
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return std::nullopt;
  return path.substr(base.size());
}

std::string FileArea(const Layout& layout, const std::string& prefix, const std::string& path) {
  if (IsPlain(prefix)) {
    if (const std::optional<std::string> relative = Below(path, prefix)) {
      const std::optional<std::string> program = Below(*relative, layout.bindir);
      if ((OnePart(program) && program->starts_with("pw5150-")) || OnePart(Below(*relative, layout.libdir + "/pw5150")) ||
          OnePart(Below(*relative, layout.datarootdir + "/doc/pw5150"))) {
        return prefix;
      }
      const std::optional<std::string> lib = Below(*relative, "lib");
      const std::optional<std::string> share = Below(*relative, "share");
      if ((lib && Contains(LibConfigFiles(), *lib)) || (share && Contains(ShareConfigFiles(), *share))) return prefix;
    }
  }
  const std::optional<std::string> etc = Below(path, "/etc");
  if (etc && (Contains(LibConfigFiles(), *etc) || Contains(ShareConfigFiles(), *etc))) return "/etc";
  return "";
}

std::string FolderArea(const Layout& layout, const std::string& prefix, const std::string& folder) {
  if (!IsPlain(folder)) return "";
  for (const std::string& leaf : Leaves(layout, prefix)) {
    if (leaf != folder && !Below(leaf, folder)) continue;
    if (IsPlain(prefix) && Below(folder, prefix)) return prefix;
    if (Below(folder, "/etc")) return "/etc";
    return "/";
  }
  return "";
}

}  // namespace pw::install
