// The record ./pw5150.sh install keeps of what it made, which ./pw5150.sh uninstall reads: its lines and what each recorded file is now.
//
// One line each, its kind first, fields separated by tabs:
//
//   build   <the build tree the install came from>
//   prefix  <the install's prefix>
//   file    <SHA-256 of the content> <path>
//   link    <the link's target> <path>
//   folder  <a folder that was missing before the install>
//   state   <a state folder, which goes whole>
//   group   scanner        (when the install added the group)
//
// Paths are as the installed system has them, without a staged system's root.
// Lines starting with '#' are comments. No line holds a control character but
// the tabs between its fields: a path read up to a NUL byte, or without the
// tab at its end, would name another file than the one it names here.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace pw::install {

// An installed file or link.
struct Entry {
  std::string kind;   // "file" or "link"
  std::string value;  // the file's SHA-256, or the link's target
  std::string path;
};

struct Record {
  std::string build;
  std::string prefix;
  std::vector<Entry> entries;
  std::vector<std::string> folders;
  std::vector<std::string> state;
  std::string group;
  // Lines of no kind above, or with a field missing: "line N: TEXT".
  std::vector<std::string> unreadable;
  // Lines with a control character other than their fields' tabs, named:
  // "line N holds a NUL byte, as no line the install writes does: TEXT",
  // the text with each such character written out (\0, \t, \x1b).
  std::vector<std::string> controls;
};

Record ParseRecord(std::istream& in);
std::string RecordText(const Record& record);

// Where `path` of the installed system lies on the system rooted at `root`
// ("/" for the machine's own).
std::filesystem::path OnSystem(const std::filesystem::path& root, const std::string& path);

// What `at` is now, as the record notes it: a link and its target, or a file
// and its SHA-256 ("unreadable" when it cannot be read).
Entry Fingerprint(const std::filesystem::path& at, const std::string& path);

// What is wrong now with a recorded entry on the system at `root`: empty when
// it is as the install left it.
std::string Mismatch(const Entry& entry, const std::filesystem::path& root);

}  // namespace pw::install
