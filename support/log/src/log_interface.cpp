// The log object's entry point and the process-wide level map.
#include "support/log/log_interface.h"

#include <map>
#include <mutex>
#include <string>

#include "support/log/secret_redactor.h"

namespace pw::support {
namespace {

// The mutex guards both members; names keeps each feature name once, in first-lookup order, which
// the key-sorted map cannot give.
struct LevelMap {
  std::mutex mutex;
  // Node-based: an entry's address never changes, and entries are never removed.
  std::map<std::string, LevelMask> masks;
  std::vector<std::string> names;
};

LevelMap& Map() {
  static LevelMap map;
  return map;
}

}  // namespace

// Null pointers become empty strings, and the text is copied so that registered secrets are
// redacted before EmitEntry sees it.
void CLogInterface::LogEntry(std::uint32_t level, std::uint32_t processId, std::uint32_t threadId,
                             const char* timestamp, const char* featureName, const char* text) {
  std::string safe(text != nullptr ? text : "");
  RedactSecrets(safe);
  EmitEntry(level, processId, threadId, timestamp != nullptr ? timestamp : "",
            featureName != nullptr ? featureName : "", safe.c_str());
}

LevelMask* CLogInterface::GetFeatureFlag(const std::string& featureName) {
  return LookupFeatureFlag(featureName);
}

LevelMask* LookupFeatureFlag(const std::string& name) {
  LevelMap& map = Map();
  std::lock_guard lock(map.mutex);
  // try_emplace adds a zero mask only for a new name, so a repeated lookup returns the same
  // pointer and names grows only once.
  auto [entry, inserted] = map.masks.try_emplace(name, 0u);
  if (inserted) map.names.push_back(name);
  return &entry->second;
}

std::vector<std::string> GetFeatureNames() {
  LevelMap& map = Map();
  std::lock_guard lock(map.mutex);
  // Returns a copy taken under the lock, so callers can iterate it while other threads add names.
  return map.names;
}

}  // namespace pw::support
