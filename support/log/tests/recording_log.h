// A log object for tests that keeps every entry it receives.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/log/log_holder.h"
#include "support/log/log_interface.h"

namespace pw::support::testing {

struct Entry {
  std::uint32_t level;
  std::uint32_t process_id;
  std::uint32_t thread_id;
  std::string timestamp;
  std::string feature;
  std::string text;
};

class RecordingLog : public CLogInterface {
 public:
  // Returns a copy taken under the lock, so a test can walk the entries while other threads keep
  // emitting.
  std::vector<Entry> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Calls Entries once, so every text comes from the same snapshot, in the order the entries were
  // emitted.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : Entries()) texts.push_back(e.text);
    return texts;
  }

 protected:
  // Appends under the mutex, so concurrent emitters never race on the vector; the char* arguments
  // are copied into std::string members and need not outlive the call.
  void EmitEntry(std::uint32_t level, std::uint32_t processId, std::uint32_t threadId,
                 const char* timestamp, const char* featureName, const char* text) override {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{level, processId, threadId, timestamp, featureName, text});
  }

 private:
  // Mutable so the const readers Entries and Texts can lock it.
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// A holder with a fresh RecordingLog in it.
struct RecordingHolder {
  // The body runs after both members are constructed, so holder receives the log that was just
  // made; tests read the captured entries through log.
  RecordingHolder() : log(std::make_shared<RecordingLog>()) { holder.Set(log); }
  std::shared_ptr<RecordingLog> log;
  CLogInterfacePtr holder;
};

}  // namespace pw::support::testing
