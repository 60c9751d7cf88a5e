// Object names and the files of an object in its namespace folder (namespace_rules.h opens the folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace pw::platform::sync {

struct ObjectName {
  bool global = false;  // "Global\": shared by all users; else the caller's own namespace
  std::string stem;     // the file name of the object, without extension
};

// "Global\x", "Local\x" or "x" (prefixes case-sensitive, as the name itself);
// nullopt when the rest is empty or cannot be mapped to a file name.
std::optional<ObjectName> ParseObjectName(std::string_view utf8_name);

// A file name no object has (stems never start with a dot), ending in `suffix`.
std::string UnusedName(std::string_view suffix);

// Removes whatever entry has `name` in our own `folder`: a file, a link or an empty folder goes; a folder
// with contents is moved aside under an unused name, so that nothing it holds
// is followed or removed. False, with errno, when the name stays taken.
bool ClearName(int folder, const std::string& name);

inline std::string ObjectFileName(const std::string& stem) { return stem + ".obj"; }
inline std::string TokenFileName(const std::string& stem) { return stem + ".tok"; }

// Objects come and go without a lock over the folder: a file found by name may
// have been removed, and another put in its place, before its lock was taken.
// Whether `name` in `folder` is still the file open at `fd`.
bool NamesFile(int folder, const std::string& name, int fd);

// Removes an object whose liveness lock the caller holds alone (liveness_lock.h): the token
// first, so that a token found after the object file is gone is a new object's.
// False when the object file stays (another account's, in the shared folder).
bool RemoveObjectFiles(int folder, const std::string& stem);

}  // namespace pw::platform::sync
