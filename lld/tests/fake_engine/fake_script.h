// The script of the fake engine: per-export results in sequence, the status pair, out-records, pages, hooks and a call log.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#define PW_FAKE_API __attribute__((visibility("default")))

namespace pw::lld::fake {

// One call's answer. Unscripted calls answer 1 and report nothing new.
struct Step {
  int result = 1;
  // The status pair the engine reports from this call on (a later success
  // keeps it, as the engine does).
  std::optional<std::uint8_t> status_byte;
  std::optional<std::int32_t> error_number;
  // Copied into the export's out-record (at most the record's size).
  std::vector<std::uint8_t> out;
};

// One page of image data: StartScan opens the next one.
struct Page {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bytes_per_line = 1;
};

// Lives in a library of its own, so that it outlasts every load of the fake
// engine and the test reads the counts after the engine is gone.
class PW_FAKE_API Script {
 public:
  static Script& Get();

  void Reset();
  void Push(const std::string& name, Step step);
  void PushResults(const std::string& name, std::initializer_list<int> results);
  // Runs inside the export (before it answers), outside the script's lock.
  void SetHook(const std::string& name, std::function<void()> hook);
  void AddPage(Page page);

  // "Name" or "Name:detail" in call order.
  std::vector<std::string> Calls() const;
  // The details of one export's calls ("" when it has none).
  std::vector<std::string> CallsOf(const std::string& name) const;
  int Count(const std::string& name) const;
  int Loads() const;
  int Unloads() const;

  // The fake engine's side.
  Step Enter(const std::string& name, const std::string& detail = {});
  void NoteLoad();
  void NoteUnload();
  std::uint8_t StatusByte() const;
  std::int32_t ErrorNumber() const;
  void StartPage();
  // Copies up to `count` bytes of the open page; answers the bytes copied and
  // the whole lines among them.
  std::uint32_t ReadPage(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* lines);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Step>> steps_;
  std::map<std::string, std::function<void()>> hooks_;
  std::vector<std::string> calls_;
  std::vector<Page> pages_;
  std::size_t next_page_ = 0;
  std::optional<Page> page_;
  std::size_t page_offset_ = 0;
  std::uint8_t status_byte_ = 0;
  std::int32_t error_number_ = 0;
  int loads_ = 0;
  int unloads_ = 0;
};

}  // namespace pw::lld::fake
