// The record checked against the system before the uninstall removes anything.
#include "record_check.h"

#include <algorithm>
#include <system_error>

namespace pw::install {

namespace fs = std::filesystem;

namespace {

// Whether the canonical path `inner` is `outer` or lies below it.
bool Inside(const fs::path& inner, const fs::path& outer) {
  const fs::path relative = inner.lexically_relative(outer);
  return !relative.empty() && *relative.begin() != "..";
}

// What is wrong with reaching `path` on the system at `root`: the folder it
// lies in, with every link followed, must stay inside `area` (its prefix,
// /etc or /), and `area` inside the system. Empty when it stays inside, or
// when nothing is there to reach (a missing file is named as such apart).
std::string LeadsOut(const fs::path& root, const std::string& area, const std::string& path) {
  std::error_code error;
  const fs::path system = fs::canonical(root, error);
  if (error) return path + ": the system at " + root.string() + " cannot be reached (" + error.message() + ")";
  const fs::path folder = fs::canonical(OnSystem(root, fs::path(path).parent_path().string()), error);
  if (error == std::errc::no_such_file_or_directory) return "";
  if (error) return path + ": its folder cannot be checked (" + error.message() + ")";
  const fs::path inside = fs::canonical(OnSystem(root, area), error);
  if (error) return path + ": " + area + " cannot be checked (" + error.message() + ")";
  if (!Inside(inside, system)) {
    return path + ": " + area + " is reached through a link that leads out of the system at " + root.string() +
           " (to " + inside.string() + ")";
  }
  if (!Inside(folder, inside)) {
    return path + ": reached through a link that leads out of " + area + " (to " + folder.string() + ")";
  }
  return "";
}

void CheckFiles(const Record& record, const Layout& layout, const fs::path& root, const std::string& prefix,
                Checked& checked) {
  for (const Entry& entry : record.entries) {
    const std::string& path = entry.path;
    std::string what;
    if (!IsPlain(path)) {
      what = path + ": not a plain path (it has '.', '..' or an empty part), as the install records none";
    } else if (const std::string area = FileArea(layout, prefix, path); !area.empty()) {
      what = LeadsOut(root, area, path);
      if (what.empty()) {
        const std::string mismatch = Mismatch(entry, root);
        if (!mismatch.empty()) what = path + ": " + mismatch;
      }
    } else if (Below(path, "/etc")) {
      what = path + ": a file in /etc that the install does not make";
    } else if (IsPlain(prefix) && Below(path, prefix)) {
      what = path + ": not a file the install makes under " + prefix;
    } else {
      what = path + ": outside " + prefix + " and /etc, where the install writes nothing";
    }
    if (what.empty()) {
      checked.plan.files.push_back(path);
    } else {
      checked.wrong.push_back(what);
    }
  }
}

void CheckFolders(const Record& record, const Layout& layout, const fs::path& root, const std::string& prefix,
                  Checked& checked) {
  for (const std::string& state : record.state) {
    if (std::find(layout.state.begin(), layout.state.end(), state) == layout.state.end()) {
      checked.wrong.push_back(state + ": not a state folder of the stack");
    } else if (std::string what = LeadsOut(root, "/", state); !what.empty()) {
      checked.wrong.push_back(what);
    } else {
      checked.plan.state.push_back(state);
    }
  }
  for (const std::string& folder : record.folders) {
    const std::string area = FolderArea(layout, prefix, folder);
    std::error_code error;
    if (area.empty()) {
      checked.wrong.push_back(folder + ": not a folder the install makes");
    } else if (std::string what = LeadsOut(root, area, folder); !what.empty()) {
      checked.wrong.push_back(what);
    } else if (fs::is_directory(fs::symlink_status(OnSystem(root, folder), error))) {
      // Only a folder that is there: it goes only when empty.
      checked.plan.folders.push_back(folder);
    }
  }
  // A folder's parents are prefixes of its path: in descending order each
  // comes after it.
  std::sort(checked.plan.folders.begin(), checked.plan.folders.end(), std::greater<>());
  checked.plan.folders.erase(std::unique(checked.plan.folders.begin(), checked.plan.folders.end()),
                             checked.plan.folders.end());
}

}  // namespace

std::string WithoutTrailingSlash(std::string prefix) {
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

Checked Check(const Record& record, const Layout& layout, const fs::path& root, const std::string& build,
              const std::string& prefix) {
  Checked checked;
  const std::string recorded = WithoutTrailingSlash(record.prefix);
  checked.plan.prefix = recorded;
  for (const std::string& line : record.controls) checked.wrong.push_back("the record's " + line);
  if (record.build != build) {
    checked.wrong.push_back("the record is of the install from " + record.build + ", not from " + build);
  }
  if (!prefix.empty() && WithoutTrailingSlash(prefix) != recorded) {
    checked.wrong.push_back("the record is of the install under " + record.prefix + ", not under " + prefix);
  }
  if (!IsPlain(recorded)) {
    // Nothing else can be judged: every path is placed by the prefix.
    checked.wrong.push_back("the record's prefix '" + record.prefix + "' is not a plain absolute path");
    checked.plan = Plan{};
    return checked;
  }
  for (const std::string& line : record.unreadable) {
    checked.wrong.push_back("the record's " + line + ": not a line the install writes");
  }
  if (!record.group.empty() && record.group != "scanner") {
    checked.wrong.push_back("the group '" + record.group + "': not the group the install makes");
  }
  CheckFiles(record, layout, root, recorded, checked);
  CheckFolders(record, layout, root, recorded, checked);
  // The installed scanners go first, through the installed pw5150-devinstall
  // run as root: only one that the record names and that is as installed.
  if (!record.state.empty()) {
    const std::string devinstall = recorded + "/" + layout.bindir + "/pw5150-devinstall";
    const bool named = std::any_of(record.entries.begin(), record.entries.end(), [&](const Entry& entry) {
      return entry.kind == "file" && entry.path == devinstall;
    });
    if (!named) {
      checked.wrong.push_back(devinstall + ": not in the record, so the scanners it installed cannot be removed");
    }
  }
  checked.plan.group =
      record.group == "scanner" && std::any_of(checked.plan.files.begin(), checked.plan.files.end(), [](const auto& f) {
        return f.ends_with("/udev/rules.d/60-pw5150.rules");
      });
  if (!checked.wrong.empty()) checked.plan = Plan{};
  return checked;
}

}  // namespace pw::install
