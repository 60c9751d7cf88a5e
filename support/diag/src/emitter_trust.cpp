// Whether an emitter library may be loaded: only from where only the administrator can write.
#include "emitter_trust.h"

#include <sys/stat.h>

namespace pw::support::detail {
namespace {

bool OnlyRootWrites(const std::filesystem::path& path, bool folder, std::string& why) {
  struct stat info {};
  // lstat, unlike stat, does not follow a symbolic link, so a link at `path` fails the type check
  // below.
  if (::lstat(path.c_str(), &info) != 0) {
    why = path.string() + " cannot be examined";
    return false;
  }
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    why = path.string() + (folder ? " is not a folder" : " is not a regular file");
    return false;
  }
  // The owner must be uid 0 and no group or other write bit may be set. The owner's own write bit
  // is allowed.
  if (info.st_uid != 0) {
    why = path.string() + " is not owned by root";
    return false;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = path.string() + " may be written by others than root";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> TrustedEmitterPath(const std::string& path, std::string& why) {
  const std::filesystem::path given(path);
  // Relative paths are refused before resolving, so the working directory never decides which
  // library is chosen.
  if (!given.is_absolute()) {
    why = "the emitter path \"" + path + "\" is not absolute";
    return std::nullopt;
  }
  std::error_code error;
  // The overload taking an error code reports a missing file or a broken link instead of throwing.
  const std::filesystem::path real = std::filesystem::canonical(given, error);
  if (error) {
    why = "the emitter " + path + " cannot be found";
    return std::nullopt;
  }
  // The folder holding the resolved file is checked first, then the file itself. `why` keeps the
  // first reason found.
  if (!OnlyRootWrites(real.parent_path(), true, why) || !OnlyRootWrites(real, false, why)) {
    return std::nullopt;
  }
  // The canonical path is returned, so the caller opens exactly the file that was checked, not the
  // link it was reached through.
  return real;
}

}  // namespace pw::support::detail
