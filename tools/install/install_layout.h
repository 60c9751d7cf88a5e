// What the install makes and where (cmake/Install.cmake), so that the uninstall removes that and nothing else.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace pw::install {

struct Layout {
  // Below the prefix, as this build installs them.
  std::string bindir = "bin";
  std::string libdir = "lib";
  std::string datarootdir = "share";
  // The state folders: the tmpfiles.d entry's folders that no other of its
  // folders holds (/run/pw5150, /var/lib/pw5150, /var/log/pw5150).
  std::vector<std::string> state;
};

// This build's layout, with the state folders of its tmpfiles.d entry;
// nullopt when the entry cannot be read.
std::optional<Layout> BuiltLayout();

// The state folders of a tmpfiles.d file's 'd' entries.
std::vector<std::string> StateFolders(std::istream& tmpfiles);

// Whether a path is absolute and has no '.', '..' or empty part (nor a
// trailing '/'): one name for one place, as the install records it.
bool IsPlain(const std::string& path);

// `path` below `folder`, relative to it; nullopt when it is not below it.
std::optional<std::string> Below(const std::string& path, const std::string& folder);

// Where a plain path the install makes as a file lies: `prefix`, or "/etc"
// for the files udev, tmpfiles.d, systemd and D-Bus read there; empty when
// the install makes no such file.
std::string FileArea(const Layout& layout, const std::string& prefix, const std::string& path);

// Where a plain folder that the install may make lies (one of the folders it
// writes into, or a folder above one): `prefix`, "/etc" or "/"; empty when
// the install makes no such folder.
std::string FolderArea(const Layout& layout, const std::string& prefix, const std::string& folder);

}  // namespace pw::install
