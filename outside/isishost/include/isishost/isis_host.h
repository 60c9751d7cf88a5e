// IsisHost: a small ISIS host that loads a scanner driver, answers its callbacks from a tag store and the driver's string table, and counts what its next stage receives.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "isishost/host_record.h"
#include "isishost/tag_store.h"
#include "platform/dylib/library.h"

namespace pw::isis {

class IsisHost {
 public:
  // Loads the driver; throws std::runtime_error when it does not load or lacks PixMain.
  explicit IsisHost(const std::filesystem::path& driver, std::uint16_t source_id = 0x0031);
  // A driver already in the process: its entry and where its strings come from.
  using StringSource = std::function<std::string(std::uint32_t number)>;
  IsisHost(PixMainFn entry, StringSource strings, std::uint16_t source_id = 0x0031);
  ~IsisHost();
  IsisHost(const IsisHost&) = delete;
  IsisHost& operator=(const IsisHost&) = delete;

  // PixMain with this host's record.
  std::int32_t Send(std::uint32_t message, std::uint32_t wparam = 0, std::intptr_t lparam = 0);
  std::int32_t Load() { return Send(kMsgLoaded); }
  std::int32_t StartDriver() { return Send(kMsgStartDriver); }
  std::int32_t EndDriver() { return Send(kMsgEndDriver); }
  // Hands the driver the cancel poll (tag 1299); RequestCancel sets what it answers.
  std::int32_t GiveCancelPoll();
  void RequestCancel(bool cancel) { cancel_ = cancel; }

  // What the next stage answers for every block from now on (0: it takes them; negative: it fails).
  void SetNextStageAnswer(std::int32_t answer) { next_answer_ = answer; }

  TagStore& tags() { return tags_; }
  HostRecord& record() { return slot_.record; }
  // The bytes the next stage received, over every block.
  std::uint64_t next_stage_bytes() const { return next_stage_bytes_; }
  // The driver's string, as message 544 answers it (empty when none).
  std::string DriverString(std::uint32_t number) const;

 private:
  // The record first, so that the record's address finds the host again.
  struct Slot {
    HostRecord record{};
    IsisHost* owner = nullptr;
  };

  void Prepare(std::uint16_t source_id);
  static std::int32_t PW_STDCALL Callback(void* context, std::uint32_t message, std::uint32_t wparam,
                                          std::intptr_t lparam);
  static std::int32_t PW_STDCALL NextStage(void* context, std::uint32_t message, std::uint16_t count,
                                           std::intptr_t lparam);
  static std::int32_t PW_STDCALL CancelPoll();
  std::int32_t FetchString(std::uint32_t wparam, std::intptr_t lparam) const;

  dylib::Library driver_;
  void* driver_handle_ = nullptr;  // the same module, for its resources
  PixMainFn pix_main_ = nullptr;
  StringSource strings_;
  Slot slot_;
  TagStore tags_;
  std::uint64_t next_stage_bytes_ = 0;
  std::int32_t next_answer_ = 0;
  static std::atomic<bool> cancel_;
};

}  // namespace pw::isis
