// The accepted model names.
#include "devices/model_names.h"

#include <cctype>

#include "host/host_calls.h"

namespace pw::isis {

std::vector<std::string> ModelNames() {
  std::vector<std::string> names;
  // Reads at most 49 names. Fetching stops at the first number the host lacks, so a gap hides
  // every name after it.
  for (std::uint32_t number = 4850; number <= 4898; ++number) {
    auto name = FetchString(number);
    if (!name) break;
    names.push_back(std::move(*name));
  }
  return names;
}

bool MatchesModelName(std::string_view text, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // An empty name is skipped because it would match any text. A text shorter than the name
    // cannot start with it.
    if (name.empty() || text.size() < name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      // Casting to unsigned char keeps tolower defined for bytes above 127. "pw5150 Scanner"
      // matches the name "PW5150".
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(text[i]));
    }
    if (same) return true;
  }
  return false;
}

}  // namespace pw::isis
