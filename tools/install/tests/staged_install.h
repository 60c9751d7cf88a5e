// A small install of the stack under /usr/local on a staged system in a test's root, recorded as the wrapper records one.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus_name.h"
#include "hal/coclasses.h"
#include "install_layout.h"
#include "record_command.h"

namespace pw::install::testing {

namespace fs = std::filesystem;

// Each test's root is read from the PW5150_ROOT environment variable, so every staged system,
// record and list lands under the test's own folder.
inline fs::path TestRoot() { return std::getenv("PW5150_ROOT"); }

// Reads the whole file at once through its stream buffer, so the text comes back byte for byte,
// including its last newline.
inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent folders first, so a path deep inside the staged tree can be written in one
// call; an existing file is overwritten.
inline void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The exit code and both captured streams of one run, so that tests can assert on messages as well
// as on the code.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// pw5150-install-record as the wrapper runs it.
inline Outcome Tool(const std::vector<std::string>& args) {
  // Calls Run in the same process with string streams in place of a child process and its pipes.
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

// The same build folder is passed as --build to both write and check, so that a check compares
// against what was written.
inline const std::string kBuild = "/home/user/pw5150/build/default";

// The lines of `text`.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The order matters: the folders, files and symlink exist before write runs, the list names every
// file and folder, and the group line is appended only after write has produced the record.
// `written` keeps write's outcome so a test can see that it succeeded.
class StagedInstall {
 public:
  // The system below `base`: its own /usr/local, /etc, /var/lib, /var/log
  // and /run; then the install's files and folders, its state and the group
  // it added, recorded.
  explicit StagedInstall(const fs::path& base) : root(base / "system"), record(base / "record.txt") {
    // These folders exist before the install, so Folders() stops below them and never records
    // them.
    for (const char* folder : {"usr/local", "etc", "var/lib", "var/log", "run"}) fs::create_directories(root / folder);
    std::string list;
    for (const std::string& file : Files()) {
      WriteText(At(file), "the installed " + file + "\n");
      list += "file\t" + file + "\n";
    }
    const fs::path wants = At(Wants());
    fs::create_directories(wants.parent_path());
    // A relative link back to the unit one folder up; it is listed as a file like the others.
    fs::create_symlink("../pw5150-objects.service", wants);
    list += "file\t" + Wants() + "\n";
    for (const std::string& folder : Folders()) list += "folder\t" + folder + "\n";
    // Each state folder of the built layout gets a registry folder, so that --state has something
    // to record.
    for (const std::string& state : Layout().state) fs::create_directories(At(state) / "registry");
    WriteText(base / "list.txt", list);
    written = Tool({"write", record.string(), "--build", kBuild, "--prefix", "/usr/local", "--list",
                    (base / "list.txt").string(), "--root", root.string(), "--state"});
    std::ofstream(record, std::ios::app) << "group\tscanner\n";
  }

  // The error text is dropped and value() is taken directly, so a layout that cannot be built
  // stops the test here.
  static pw::install::Layout Layout() {
    std::string error;
    return BuiltLayout(error).value();
  }
  static std::string Lib() { return "/usr/local/" PW5150_INSTALL_LIBDIR "/pw5150"; }
  // The policy file's name is derived from the bus name of the first scanner coclass.
  static std::string Policy() { return "/etc/" + BusPolicy(hal::bus::BusNameOf(hal::kScannerCoclasses[0])); }
  static std::string Wants() { return "/etc/systemd/system/multi-user.target.wants/pw5150-objects.service"; }
  static std::vector<std::string> Files() {
    return {"/usr/local/bin/pw5150-scan", "/usr/local/bin/pw5150-devinstall", Lib() + "/libPW5150.so",
            "/usr/local/share/doc/pw5150/README.md", "/etc/udev/rules.d/60-pw5150.rules",
            "/etc/systemd/system/pw5150-objects.service", Policy()};
  }
  // The folders that were missing before the install.
  static std::vector<std::string> Folders() {
    std::vector<std::string> folders;
    for (const std::string& file : Files()) {
      // Walks up from each file's folder until it reaches /usr/local or /etc. For example,
      // /usr/local/share/doc/pw5150/README.md gives /usr/local/share/doc/pw5150,
      // /usr/local/share/doc and /usr/local/share.
      for (fs::path at = fs::path(file).parent_path(); at != "/usr/local" && at != "/etc"; at = at.parent_path()) {
        folders.push_back(at.string());
      }
    }
    // Only the wants folder itself is added here; its parent /etc/systemd/system already comes
    // from the service file.
    folders.push_back(fs::path(Wants()).parent_path().string());
    // Sorting followed by unique removes repeats, such as /usr/local/bin reached from both bin
    // files.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
  }

  // relative_path drops the leading '/', so "/etc/udev" becomes root/"etc/udev" rather than
  // replacing root.
  fs::path At(const std::string& path) const { return root / fs::path(path).relative_path(); }
  // Extra arguments go after the fixed ones, so a test can add options to an otherwise standard
  // check.
  Outcome Check(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"check", record.string(), "--build", kBuild, "--root", root.string()};
    args.insert(args.end(), more.begin(), more.end());
    return Tool(args);
  }
  // Appends a raw line, letting a test add entries the write command would not produce.
  void AddToRecord(const std::string& line) const { std::ofstream(record, std::ios::app) << line << "\n"; }
  // The record without its lines that start with `start`.
  void DropFromRecord(const std::string& start) const {
    std::string kept;
    for (const std::string& line : Lines(ReadText(record))) {
      if (!line.starts_with(start)) kept += line + "\n";
    }
    WriteText(record, kept);
  }

  fs::path root;
  fs::path record;
  Outcome written;
};

}  // namespace pw::install::testing
