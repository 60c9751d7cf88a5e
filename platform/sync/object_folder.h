// The folders of the two object namespaces, object names and the folder lock.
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

// The namespace's folder under the objects area, made when missing:
// "global" (every account may create, sticky so nobody removes what others made)
// and "user-<uid>" (only its user may enter). Invalid on failure, with `error`.
UniqueFd OpenNamespaceFolder(bool global, std::uint32_t& error);

// Holds the namespace's folder lock while the result lives; creation, opening and
// removal of objects in that folder run under it. Invalid on failure, with `error`
// (ERROR_SEM_TIMEOUT when another holder kept it beyond kFileLockLimitMs).
UniqueFd LockFolder(int folder_fd, std::uint32_t& error);

// Every account may take the folder lock and the object files' locks, so no
// wait for one of them lasts longer than this.
inline constexpr std::uint32_t kFileLockLimitMs = 5000;

// flock(fd, operation) retried until kFileLockLimitMs has passed; false with
// `error` set when it was not obtained.
bool LockFileBounded(int fd, int operation, std::uint32_t& error);

inline std::string ObjectFileName(const std::string& stem) { return stem + ".obj"; }
inline std::string TokenFileName(const std::string& stem) { return stem + ".tok"; }

}  // namespace pw::platform::sync
