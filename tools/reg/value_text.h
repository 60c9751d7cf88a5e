// Registry values as command-line text: type names, data parsed from arguments and printed for a person.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pw::reg {

// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY and
// REG_NONE, with or without the "REG_" prefix, any letter case.
std::optional<std::uint32_t> ParseTypeName(const std::string& text);
// "REG_DWORD"; "type N" for a number without a name.
std::string TypeName(std::uint32_t type);

// The bytes a value of `type` stores for `args` (one argument, or one per
// string of a REG_MULTI_SZ). Nullopt with `error` set for data the type cannot
// hold: a DWORD takes 0 to 4294967295 in decimal or 0x hexadecimal, a QWORD the
// same up to 64 bits, REG_BINARY pairs of hexadecimal digits (commas allowed),
// text must be valid UTF-8 and a multi-string list holds no empty string.
std::optional<std::vector<std::uint8_t>> ParseData(std::uint32_t type, const std::vector<std::string>& args,
                                                   std::string& error);

// The data for a person: text as it stands, numbers in decimal and hexadecimal,
// lists joined by " | ", other bytes as hexadecimal pairs.
std::string FormatData(std::uint32_t type, const std::vector<std::uint8_t>& data);

}  // namespace pw::reg
