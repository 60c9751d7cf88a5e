// The install's record: its text both ways, and each recorded file compared with what is there now.
#include "install_record.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "sha256.h"

namespace pw::install {

namespace fs = std::filesystem;

namespace {

// How many fields a line of `kind` has; 0 for a kind the record has no lines of.
std::size_t FieldCount(const std::string& kind) {
  if (kind == "file" || kind == "link") return 3;
  if (kind == "build" || kind == "prefix" || kind == "folder" || kind == "state" || kind == "group") return 2;
  return 0;
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// The byte in hexadecimal after `before`: 0x1b, or \x1b.
std::string Hex(char c, const char* before = "0") {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%sx%02x", before, static_cast<unsigned char>(c));
  return hex;
}

std::string ControlName(char c) {
  switch (c) {
    case '\0': return "a NUL byte";
    case '\r': return "a carriage return";
    default: return "the control character " + Hex(c);
  }
}

// `line` with its control characters written out, as a refusal quotes it.
std::string Visible(const std::string& line) {
  std::string shown;
  for (const char c : line) {
    if (c == '\0') {
      shown += "\\0";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (IsControl(c)) {
      shown += Hex(c, "\\");
    } else {
      shown += c;
    }
  }
  return shown;
}

// The control character `line` holds besides the tabs between its fields,
// named; empty when it holds none. The system reads a path up to a NUL byte,
// and the shell drops one and a tab at the end: the check and the removal
// would read two paths.
std::string ControlIn(const std::string& line) {
  const auto other = std::find_if(line.begin(), line.end(), [](char c) { return IsControl(c) && c != '\t'; });
  if (other != line.end()) return ControlName(*other);
  const std::size_t fields = FieldCount(line.substr(0, line.find('\t')));
  if (fields == 0) return "";
  if (line.back() == '\t') return "a tab at the end";
  if (static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) >= fields) return "a tab within a field";
  return "";
}

// The fields of a line split at its first `count - 1` tabs.
std::vector<std::string> Fields(const std::string& line, std::size_t count) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() + 1 < count) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

Record ParseRecord(std::istream& in) {
  Record record;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const std::string control = ControlIn(line); !control.empty()) {
      record.controls.push_back("line " + std::to_string(number) + " holds " + control +
                                ", as no line the install writes does: " + Visible(line));
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string> two = Fields(line, 2);
    const std::vector<std::string> three = Fields(line, 3);
    const std::string& kind = two.front();
    bool read = two.size() == 2 && !two[1].empty();
    if (!read) {
    } else if (kind == "build") {
      record.build = two[1];
    } else if (kind == "prefix") {
      record.prefix = two[1];
    } else if (kind == "folder") {
      record.folders.push_back(two[1]);
    } else if (kind == "state") {
      record.state.push_back(two[1]);
    } else if (kind == "group") {
      record.group = two[1];
    } else if ((kind == "file" || kind == "link") && three.size() == 3 && !three[1].empty() && !three[2].empty()) {
      record.entries.push_back({kind, three[1], three[2]});
    } else {
      read = false;
    }
    if (!read) record.unreadable.push_back("line " + std::to_string(number) + ": " + line);
  }
  return record;
}

std::string RecordText(const Record& record) {
  std::ostringstream text;
  text << "# What ./pw5150.sh install made on this system; ./pw5150.sh uninstall removes it.\n"
       << "build\t" << record.build << "\nprefix\t" << record.prefix << "\n";
  for (const Entry& entry : record.entries) text << entry.kind << '\t' << entry.value << '\t' << entry.path << '\n';
  for (const std::string& folder : record.folders) text << "folder\t" << folder << '\n';
  if (!record.group.empty()) text << "group\t" << record.group << '\n';
  for (const std::string& state : record.state) text << "state\t" << state << '\n';
  return text.str();
}

fs::path OnSystem(const fs::path& root, const std::string& path) {
  return root / fs::path(path).relative_path();
}

Entry Fingerprint(const fs::path& at, const std::string& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(at, error))) {
    const fs::path target = fs::read_symlink(at, error);
    if (!error) return {"link", target.string(), path};
  }
  return {"file", FileSha256Hex(at).value_or("unreadable"), path};
}

std::string Mismatch(const Entry& entry, const fs::path& root) {
  const fs::path at = OnSystem(root, entry.path);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(at, error);
  if (!fs::exists(status)) return "missing";
  const Entry now = Fingerprint(at, entry.path);
  if (now.kind == "file" && now.value == "unreadable") return "cannot be read";
  if (now.kind == entry.kind && now.value == entry.value) return "";
  if (entry.kind == "link" && now.kind == "link") {
    return "changed since the install (a link to '" + now.value + "', not to '" + entry.value + "')";
  }
  return "changed since the install";
}

}  // namespace pw::install
