// The script of the fake engine, kept outside the engine's own library.
#include "fake_script.h"

#include <algorithm>
#include <cstring>

namespace pw::lld::fake {

// A function-local static: each process has one Script, built on the first call.
Script& Script::Get() {
  static Script script;
  return script;
}

// Also zeroes the load and unload counts, so a load that happened before a Reset is not counted.
void Script::Reset() {
  std::lock_guard lock(mutex_);
  steps_.clear();
  hooks_.clear();
  calls_.clear();
  pages_.clear();
  next_page_ = 0;
  page_.reset();
  page_offset_ = 0;
  status_byte_ = 0;
  error_number_ = 0;
  loads_ = 0;
  unloads_ = 0;
}

void Script::Push(const std::string& name, Step step) {
  std::lock_guard lock(mutex_);
  // Each export has its own queue, and Enter consumes it front first.
  steps_[name].push_back(std::move(step));
}

void Script::PushResults(const std::string& name, std::initializer_list<int> results) {
  for (const int result : results) Push(name, Step{result, std::nullopt, std::nullopt, {}});
}

void Script::SetHook(const std::string& name, std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hooks_[name] = std::move(hook);
}

void Script::AddPage(Page page) {
  std::lock_guard lock(mutex_);
  pages_.push_back(std::move(page));
}

std::vector<std::string> Script::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> Script::CallsOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> details;
  for (const std::string& call : calls_) {
    // A bare name gives an empty detail. The "name:" prefix keeps other exports out:
    // "ReadScanEx:4096" does not start with "ReadScan:". Entries of the form "name returns" are
    // skipped too.
    if (call == name) details.emplace_back();
    if (call.rfind(name + ":", 0) == 0) details.push_back(call.substr(name.size() + 1));
  }
  return details;
}

int Script::Count(const std::string& name) const { return static_cast<int>(CallsOf(name).size()); }

int Script::Loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

int Script::Unloads() const {
  std::lock_guard lock(mutex_);
  return unloads_;
}

Step Script::Enter(const std::string& name, const std::string& detail) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(detail.empty() ? name : name + ":" + detail);
    const auto found = hooks_.find(name);
    // The hook is copied out under the lock and run without it. A hook can then call Push, as
    // FeederChecks' does, without deadlocking, and a hook that blocks does not stall other
    // threads' calls.
    if (found != hooks_.end()) hook = found->second;
  }
  if (hook) hook();
  std::lock_guard lock(mutex_);
  // Where a hook held the call, the log shows when it came back.
  if (hook) calls_.push_back(name + " returns");
  // A step stays at its defaults (result 1, no out-record) when nothing is queued.
  Step step;
  auto& queue = steps_[name];
  if (!queue.empty()) {
    step = queue.front();
    queue.erase(queue.begin());
  }
  // The status pair is sticky: only a step that carries a value changes it.
  if (step.status_byte) status_byte_ = *step.status_byte;
  if (step.error_number) error_number_ = *step.error_number;
  return step;
}

void Script::NoteLoad() {
  std::lock_guard lock(mutex_);
  ++loads_;
}

void Script::NoteUnload() {
  std::lock_guard lock(mutex_);
  ++unloads_;
}

std::uint8_t Script::StatusByte() const {
  std::lock_guard lock(mutex_);
  return status_byte_;
}

std::int32_t Script::ErrorNumber() const {
  std::lock_guard lock(mutex_);
  return error_number_;
}

void Script::StartPage() {
  std::lock_guard lock(mutex_);
  page_.reset();
  page_offset_ = 0;
  if (next_page_ < pages_.size()) page_ = pages_[next_page_++];
}

std::uint32_t Script::ReadPage(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* lines) {
  std::lock_guard lock(mutex_);
  std::uint32_t copied = 0;
  std::uint32_t per_line = 1;
  if (page_) {
    // Clamping to at least 1 keeps the line count below from dividing by zero when a page says 0
    // bytes per line.
    per_line = std::max<std::uint32_t>(page_->bytes_per_line, 1);
    // Copies what is asked or what is left, whichever is less. A 10-byte page at offset 6 asked
    // for 8 gives 4.
    copied = static_cast<std::uint32_t>(std::min<std::size_t>(count, page_->bytes.size() - page_offset_));
    if (buffer != nullptr && copied > 0) std::memcpy(buffer, page_->bytes.data() + page_offset_, copied);
    page_offset_ += copied;
  }
  // Counts whole lines only: 4 bytes at 3 per line makes 1 line.
  if (lines != nullptr) *lines = copied / per_line;
  return copied;
}

}  // namespace pw::lld::fake
