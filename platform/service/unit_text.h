// The texts of the service's systemd units, and which names and paths a unit file can carry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/service/service_unit.h"

namespace pw::platform::service {

// Letters, digits and '_' only: safe in a unit name and on a command line.
bool IsUnitInstanceName(std::string_view instance);
// A D-Bus well-known name of letters, digits, '.', '_' and '-'.
bool IsUnitBusName(std::string_view name);
// An absolute path without blanks, quotes, backslashes, '%' or control
// characters, which a unit file would split, unescape or expand.
bool IsUnitSafePath(const std::filesystem::path& path);

// The template every instance shares; the same text every time.
std::string TemplateUnitText();
// What differs per instance: the bus name and program, and under a test root
// (`root` not empty) the root the program keeps its state in.
std::string DropInText(const ServiceUnit& unit, const std::filesystem::path& root);

}  // namespace pw::platform::service
