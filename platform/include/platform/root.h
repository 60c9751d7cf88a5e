// Where the stack keeps its state: one root for registry, named objects, data and logs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pw::platform {

// The folders under $PW5150_ROOT (or the system folders when it is unset).
enum class Area {
  Registry,  // registry hives
  Objects,   // named kernel objects, the simulated scanner's sockets
  Data,      // the maker's common application-data folder
  Logs,      // log files and dumps
};

// The folder of one area: $PW5150_ROOT/{registry,objects,data,log} when the
// variable is set (tests give every process its own), else /var/lib/pw5150/registry,
// /run/pw5150, /var/lib/pw5150/data and /var/log/pw5150. The folder may not exist yet.
std::filesystem::path AreaFolder(Area area);

// Creates the area's folder (and its parents) when missing; throws
// std::filesystem::filesystem_error when it cannot.
std::filesystem::path EnsureAreaFolder(Area area);

// A system path the stack reads but does not own (logind's /run/systemd/...,
// /run/user/...): under $PW5150_ROOT when the variable is set, so that a test
// root stands in for /run, else `system_path` itself. `system_path` is absolute.
std::filesystem::path RootedSystemPath(std::string_view system_path);

// Maps a name that may come from outside (a device path, a friendly name) to one
// file-name component: letters, digits, '-' and '_' stand as they are, every other
// byte of its UTF-8 form becomes "%XX". The result never holds '/' and is never
// "." or "..", and two different names never give one result. Returns an empty
// string for an empty name or one whose encoding would exceed kMaxEncodedName.
inline constexpr std::size_t kMaxEncodedName = 240;
std::string EncodeNameComponent(std::string_view utf8_name);

}  // namespace pw::platform
