// The record of the install that just ran, kept with what this build's earlier install made and left.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>

#include "install_record.h"

namespace pw::install {

struct Installed {
  std::filesystem::path root;  // the system installed to ("/" for the machine's own)
  std::string build;
  std::string prefix;
  std::vector<std::string> state;  // the state folders, for an install with the system's files
  bool group_exists = false;       // whether the group 'scanner' is there now
};

// The record of an install from the list it wrote (cmake/Install.cmake's
// "file\tPATH" and "folder\tPATH" lines), each file with its fingerprint now,
// and from `earlier`, this build's record before it: what that install made
// and is still as it left it (an upgrade's uninstall still removes the
// folders the first install made, never those that were there before). Nullopt,
// with `error` set, for a line of the list that is neither.
std::optional<Record> NewRecord(std::istream& list, const Record* earlier, const Installed& installed,
                                std::string& error);

}  // namespace pw::install
