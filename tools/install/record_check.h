// The uninstall's check of the install's record against the system: what to remove, in order, or what is wrong.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "install_layout.h"
#include "install_record.h"

namespace pw::install {

// What the uninstall removes, as the installed system names it.
struct Plan {
  std::string prefix;
  std::vector<std::string> files;    // the installed files and links, in the record's order
  std::vector<std::string> state;    // the state folders, which go whole
  std::vector<std::string> folders;  // the folders the install made that are there, deepest first
  bool group = false;                // the group 'scanner' goes with the udev rule that names it
};

struct Checked {
  std::vector<std::string> wrong;  // what does not match, each naming its path; empty when all does
  Plan plan;
};

// Checks everything before anything goes: the record is of the install from
// `build` (under `prefix` when not empty), every path in it is one the
// install makes, reached on the system at `root` without a link that leads
// out of its prefix, /etc or the system, and every file and link is as the
// install left it.
Checked Check(const Record& record, const Layout& layout, const std::filesystem::path& root, const std::string& build,
              const std::string& prefix);

// A prefix without the trailing '/' a user may type ("/" stays).
std::string WithoutTrailingSlash(std::string prefix);

}  // namespace pw::install
