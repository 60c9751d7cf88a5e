// The text form of a hive file: a .reg-like listing of keys and typed values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hive.h"

namespace pw::platform::registry::detail {

// The first line of every hive file.
inline constexpr std::string_view kHiveSignature = "PW5150 registry hive 1";

// Writes the whole tree:
//   PW5150 registry hive 1
//   [Software\Maker]            one line per key ([] is the hive's root)
//   @="default value"           REG_SZ
//   "Path"=expand:"%TEMP%\\x"   REG_EXPAND_SZ
//   "List"=multi:"a","b"        REG_MULTI_SZ
//   "Level"=dword:00000002      REG_DWORD
//   "Big"=qword:0000000100000000
//   "Blob"=hex:01,02,ff         REG_BINARY
//   "Odd"=hex(5):01,02          any other type, or data its type's form cannot hold
// Quoted text is UTF-8 with the escapes \\ \" \n \r \t and \uXXXX (one UTF-16
// unit) for other control characters. Lines starting with ';' are comments.
std::string WriteHiveText(const Node& root);

struct ParseError {
  std::size_t line = 0;  // 1-based
  std::string reason;
};

// Reads a hive file's text into `root` (which must be empty). False, with the
// line and the reason, for anything that is not exactly this format.
bool ParseHiveText(std::string_view text, Node& root, ParseError& error);

}  // namespace pw::platform::registry::detail
