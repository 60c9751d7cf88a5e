// pw5150-devinstall's usage text and what every command does with its options.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "platform/stillimage/device_enumerator.h"

namespace pw::devinstall {

extern const char* const kUsage;

// Parses a command's options (`args` starts with the command's own name).
// Nullopt: go on; else the exit code, after the help or what is wrong.
std::optional<int> ParseCommand(const cli::CommandLine& line, const std::vector<std::string>& args, std::ostream& out,
                                std::ostream& err);

// A value handler that refuses a second use of its option.
cli::CommandLine::ValueHandler Once(cli::CommandLine::ValueHandler take);

// The installed scanners, for a command that takes no options but --help; the
// exit code instead when the command line is wrong or the class key cannot be read.
std::variant<stillimage::Enumeration, int> InstalledScanners(const std::vector<std::string>& args, std::ostream& out,
                                                             std::ostream& err);

// What to add to a failure's message when the account lacks the right to it.
std::string NeedsRootHint(std::uint32_t error);

}  // namespace pw::devinstall
