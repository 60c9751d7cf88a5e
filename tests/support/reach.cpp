// Whether other accounts reach a test's files, and where a test's temporary roots go so that they do.
#include "testing/reach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace pw::testing {

namespace fs = std::filesystem;

namespace {

// `folder` and every folder above it, from / down.
std::vector<fs::path> TheWayTo(const fs::path& folder) {
  fs::path at = folder.root_path();
  std::vector<fs::path> way{at};
  for (const fs::path& part : folder.relative_path()) {
    if (part.empty()) continue;  // a trailing separator
    at /= part;
    way.push_back(at);
  }
  return way;
}

std::string OwnerAndMode(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "unreadable";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return "owner uid " + std::to_string(info.st_uid) + ", mode " + mode;
}

// The temporary folder as the library looks for it, with the variable that
// names it: the library's own error names neither.
std::string TemporaryFolderNamed() {
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(variable); value != nullptr) {
      return std::string(value) + " (from " + variable + ")";
    }
  }
  return "/tmp";
}

}  // namespace

std::optional<fs::path> FolderClosedToOthers(const fs::path& folder) {
  for (const fs::path& at : TheWayTo(fs::canonical(folder))) {
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IXOTH) == 0) return at;
  }
  return std::nullopt;
}

fs::path FolderForTemporaryRoots() {
  std::error_code unusable;
  const fs::path temporary = fs::temp_directory_path(unusable);
  if (unusable) {
    throw std::runtime_error("the temporary folder " + TemporaryFolderNamed() + " cannot hold the tests' roots: " +
                             unusable.message());
  }
  const std::optional<fs::path> closed = FolderClosedToOthers(temporary);
  if (!closed) return temporary;
  // Never opened up: the temporary folder is the user's, kept private on purpose.
  const fs::path shared = "/tmp";
  std::error_code missing;
  const bool there = fs::is_directory(shared, missing);
  const std::optional<fs::path> shared_closed = there ? FolderClosedToOthers(shared) : std::optional<fs::path>(shared);
  if (!shared_closed) return shared;
  throw std::runtime_error("no folder for the tests' roots that other accounts may pass: the temporary folder " +
                           temporary.string() + " is closed to them at " + closed->string() + " (" +
                           OwnerAndMode(*closed) + "), and " + shared.string() +
                           (there ? " at " + shared_closed->string() + " (" + OwnerAndMode(*shared_closed) + ")"
                                  : " is missing"));
}

std::string WhyThisAccountCannotReach(const fs::path& path) {
  const std::string who = "uid " + std::to_string(::geteuid());
  for (const fs::path& at : TheWayTo(path.lexically_normal())) {
    // The folders on the way were passed, so only `at` itself can be missing here.
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0) {
      const int error = errno;
      return who + " cannot reach " + path.string() + ": " + at.string() +
             (error == ENOENT ? std::string(" is missing") : ": " + std::string(std::strerror(error)));
    }
    if (S_ISDIR(info.st_mode) && ::faccessat(AT_FDCWD, at.c_str(), X_OK, AT_EACCESS) != 0) {
      return who + " cannot reach " + path.string() + ": it may not pass " + at.string() + " (" + OwnerAndMode(at) +
             ")";
    }
  }
  return "";
}

}  // namespace pw::testing
