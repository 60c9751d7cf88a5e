// What the install makes and where (cmake/Install.cmake writes it down when configuring), so that the uninstall removes that and nothing else.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace pw::install {

struct Layout {
  // Below the prefix: the programs' folder, where each program is named
  // pw5150-..., and the folders that hold the stack's files alone.
  std::string bindir = "bin";
  std::vector<std::string> own_folders;
  // The files the system reads, below /etc, or below the prefix's lib (for
  // udev, tmpfiles.d and systemd) and share (for D-Bus).
  std::vector<std::string> lib_files;
  std::vector<std::string> share_files;
  // The folders above the state folders, which the install makes when missing.
  std::vector<std::string> above_state;
  // The state folders: the tmpfiles.d entry's folders that no other of its
  // folders holds (/run/pw5150, /var/lib/pw5150, /var/log/pw5150).
  std::vector<std::string> state;
};

// This build's layout: what cmake/Install.cmake wrote of it, with the bus
// policies and the state folders of its tmpfiles.d entry; nullopt, with
// `error` set, when either file cannot be read or the layout has a line of no
// kind it holds.
std::optional<Layout> BuiltLayout(std::string& error);

// A layout as cmake/Install.cmake writes it: "KIND<tab>VALUE" lines of the
// kinds programs, own, lib and above-state (the fields of Layout above), and
// '#' comments. Nullopt, with `error` naming it, for a line of another kind.
std::optional<Layout> ReadLayout(std::istream& text, std::string& error);

// The package's bus policy for a program copy's bus name, below the folder
// D-Bus reads policies from: pw5150-static-files writes it there, the
// install puts it where D-Bus reads it, the uninstall removes it.
std::string BusPolicy(const std::string& bus_name);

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
