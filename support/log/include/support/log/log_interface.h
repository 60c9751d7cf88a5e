// The log object that logging classes hand their lines to, and the process-wide level map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/log/log_levels.h"

namespace pw::support {

class CLogInterface {
 public:
  CLogInterface() = default;
  virtual ~CLogInterface() = default;
  CLogInterface(const CLogInterface&) = delete;
  CLogInterface& operator=(const CLogInterface&) = delete;

  // Writes one entry. Registered secrets are masked in the text first (see
  // secret_redactor.h), so no log object ever receives one.
  void LogEntry(std::uint32_t level, std::uint32_t processId, std::uint32_t threadId,
                const char* timestamp, const char* featureName, const char* text);

  // The feature's entry in the level map, created with mask 0 when absent. The
  // diagnostic sink asks its configuration for the level first.
  virtual LevelMask* GetFeatureFlag(const std::string& featureName);

 protected:
  // Where the entry goes; text is already redacted.
  virtual void EmitEntry(std::uint32_t level, std::uint32_t processId, std::uint32_t threadId,
                         const char* timestamp, const char* featureName, const char* text) = 0;
};

// Find-or-insert in the level map: a new entry gets mask 0 and its name is added to
// the list of names. Entries are never removed, so the address stays valid for the
// life of the process.
LevelMask* LookupFeatureFlag(const std::string& name);

// A copy of the names in the level map, in the order they were added.
std::vector<std::string> GetFeatureNames();

}  // namespace pw::support
