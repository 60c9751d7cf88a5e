// The maker's log-data folder under the common application-data folder.
#include "support/util/log_data_folder.h"

#include "platform/root.h"

namespace pw::support {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDotName(std::string_view part) { return part == "." || part == ".."; }

}  // namespace

bool GetLogDataFolder(std::string_view company, std::string_view sub, std::filesystem::path& folder) {
  if (company.empty() || IsDotName(company)) return false;
  for (char c : company) {
    if (IsSeparator(c) || c == '\0') return false;
  }
  std::filesystem::path result = platform::AreaFolder(platform::Area::Data) / std::string(company);
  std::size_t start = 0;
  while (start <= sub.size()) {
    std::size_t end = start;
    while (end < sub.size() && !IsSeparator(sub[end])) ++end;
    const std::string_view part = sub.substr(start, end - start);
    if (IsDotName(part) || part.find('\0') != std::string_view::npos) return false;
    if (!part.empty()) result /= std::string(part);
    start = end + 1;
  }
  folder = result / "";  // ends in a separator, as callers build names on it
  return true;
}

}  // namespace pw::support
