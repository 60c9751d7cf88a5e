// The record of the install that just ran.
#include "record_write.h"

#include <set>
#include <system_error>

namespace pw::install {

namespace fs = std::filesystem;

// Each list line splits at its first tab, as in "file\t/opt/pw/bin/x". A file listed twice is
// fingerprinted once; repeated folders are kept, and Check's plan removes duplicates.
std::optional<Record> NewRecord(std::istream& list, const Record* earlier, const Installed& installed,
                                std::string& error) {
  Record record;
  record.build = installed.build;
  record.prefix = installed.prefix;
  std::set<std::string> listed;
  std::string line;
  while (std::getline(list, line)) {
    const std::size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab);
    const std::string path = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (path.empty() || (kind != "file" && kind != "folder")) {
      error = "the install's list has a line of no kind it writes: " + line;
      return std::nullopt;
    }
    if (kind == "folder") {
      record.folders.push_back(path);
    } else if (listed.insert(path).second) {
      record.entries.push_back(Fingerprint(OnSystem(installed.root, path), path));
    }
  }
  if (earlier != nullptr) {
    for (const Entry& entry : earlier->entries) {
      // A path listed now takes its new fingerprint. An earlier entry that is not listed is kept
      // only while it is still as recorded.
      if (!listed.contains(entry.path) && Mismatch(entry, installed.root).empty()) record.entries.push_back(entry);
    }
    for (const std::string& folder : earlier->folders) {
      std::error_code failed;
      if (fs::is_directory(fs::symlink_status(OnSystem(installed.root, folder), failed))) {
        record.folders.push_back(folder);
      }
    }
    if (earlier->group == "scanner" && installed.group_exists) record.group = earlier->group;
  }
  // The state folders are replaced, not merged with the earlier record's.
  record.state = installed.state;
  return record;
}

}  // namespace pw::install
