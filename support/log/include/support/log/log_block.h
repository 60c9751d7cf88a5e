// The block of logging operations that every logging class carries.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "support/log/log_holder.h"
#include "support/log/log_interface.h"
#include "support/log/log_levels.h"

namespace pw::support {

// A logging class derives from LogBlock (beside whatever else it derives from) and
// names its feature in FeatureLiteral(). Call sites guard every line themselves:
//   if ((_getFeatureFlag() & kLogError) && GetLogObject()) LogFmtError("...", ...);
// The formatting operations never test a mask.
//
// Binding (the first GetLogObject that finds a log object) reads the feature's
// entries from the level map and fixes the dump prefix; it runs under the block's
// own lock, so several threads may log through one object (the API logger) while
// another resets it.
class LogBlock {
 public:
  explicit LogBlock(CLogInterfacePtr* holder = &ModuleLogHolder());
  virtual ~LogBlock();
  LogBlock(const LogBlock&) = delete;
  LogBlock& operator=(const LogBlock&) = delete;

  virtual void SetLogObject2(CLogInterfacePtr* holder);
  virtual void LogFmtError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void LogFmtWarn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void LogFmtInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void LogDataFmtError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void LogDataFmtWarn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void LogDataFmtInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual std::uint32_t _getFeatureFlag();
  virtual std::uint32_t _getDataFlag();
  virtual std::shared_ptr<CLogInterface> GetLogObject();
  virtual const std::string& GetFeatureName();
  virtual const std::string& GetDataFeatureName();
  // Dumps text into a file of its own in the log-data folder and writes a line
  // naming it at `level` (1, 2 or 4; other levels write the file only).
  virtual void LogLargeFile(const char* kind, const char* text, const char* extension,
                             LogEntryClass level);
  virtual void LogDataFile(const char* kind, const char* text, LogEntryClass level);
  virtual void LogDataFileXML(const char* kind, const char* text, LogEntryClass level);

  // What a traced call reads: the mask references, or the default mask while unbound.
  const LevelMask* FeatureMaskRef() const;
  const LevelMask* DataMaskRef() const;

 protected:
  // The feature name under which this class's lines are filed and switched. The
  // most derived class's name holds once construction is complete.
  virtual const char* FeatureLiteral() const = 0;

  // Returns the block to its unbound state with `holder` (the API logger's reset).
  void ResetBinding(CLogInterfacePtr* holder);
  // _getFeatureFlag's binding rule, for loggers whose data mask binds too.
  std::uint32_t BindingFlag(const std::atomic<LevelMask*>& ref);
  std::uint32_t DataFlagWithBinding() { return BindingFlag(data_mask_ref_); }

  void WriteLine(LogEntryClass level, bool data, const char* operation, const char* format,
                 va_list args);

 private:
  void Bind(const std::shared_ptr<CLogInterface>& object);

  std::atomic<CLogInterfacePtr*> holder_;
  LevelMask default_mask_{0};
  std::atomic<LevelMask*> feature_mask_ref_{nullptr};
  std::atomic<LevelMask*> data_mask_ref_{nullptr};
  // Written only by binding, and then only when the class's name changed, which
  // cannot happen once construction is complete: readers on other threads see
  // stable text.
  std::string feature_name_;
  std::string data_feature_name_;
  std::atomic<int> dump_counter_{0};
  std::filesystem::path dump_folder_;  // guarded by bind_mutex_
  std::string dump_stamp_;             // guarded by bind_mutex_
  bool dump_ready_ = false;            // guarded by bind_mutex_
  std::atomic<bool> bound_{false};
  std::mutex bind_mutex_;
};

}  // namespace pw::support
