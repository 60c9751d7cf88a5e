// The data source: identity, capabilities, the job's images by memory transfer, and the word that an image is ready.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capability_store.h"
#include "page_feed.h"
#include "platform/sync/message_queue.h"
#include "platform/twain/twain.h"
#include "twainds/script_control.h"

namespace pw::twainds {

class DataSource : public ScriptControl {
 public:
  DataSource();
  ~DataSource();

  twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_UINT32 group, twain::TW_UINT16 data_type,
                         twain::TW_UINT16 message, twain::TW_MEMREF data);

  // ScriptControl
  void Reset() override;
  void UseScriptedBackend(std::vector<ScriptImage> images) override;
  void SetIdentity(const SourceIdentity& identity) override;
  void SetXferReadyMode(XferReadyMode mode) override;
  void AddRule(const ScriptRule& rule) override;
  std::vector<std::string> Trace() override;
  void ClearTrace() override;
  void UseEngineBackend(const std::string& engine_library, const std::string& device_address) override;

 private:
  twain::TW_UINT16 Dispatch(twain::TW_IDENTITY* origin, twain::TW_UINT32 group, twain::TW_UINT16 data_type,
                            twain::TW_UINT16 message, twain::TW_MEMREF data);
  // A scripted answer, when one matches: the return code to give.
  std::optional<twain::TW_UINT16> Scripted(twain::TW_UINT32 group, twain::TW_UINT16 data_type,
                                           twain::TW_UINT16 message, twain::TW_MEMREF data);
  twain::TW_UINT16 Fail(twain::TW_UINT16 condition);
  void Record(std::string line);

  twain::TW_UINT16 Identity(twain::TW_IDENTITY* origin, twain::TW_UINT16 message, twain::TW_MEMREF data);
  twain::TW_UINT16 Capability(twain::TW_UINT16 message, twain::TW_CAPABILITY* capability);
  twain::TW_UINT16 UserInterface(twain::TW_UINT16 message, twain::TW_MEMREF data);
  twain::TW_UINT16 PendingTransfers(twain::TW_UINT16 message, twain::TW_PENDINGXFERS* pending);
  twain::TW_UINT16 ImageInfo(twain::TW_IMAGEINFO* info);
  twain::TW_UINT16 ImageLayout(twain::TW_UINT16 message, twain::TW_IMAGELAYOUT* layout);
  twain::TW_UINT16 MemoryTransfer(twain::TW_IMAGEMEMXFER* xfer);
  twain::TW_UINT16 PageInfo(twain::TW_EXTIMAGEINFO* block);
  twain::TW_UINT16 ProcessEvent(twain::TW_EVENT* event);

  // Container memory through the session's functions when it gave them.
  twain::TW_HANDLE Allocate(std::uint32_t size);
  void* Lock(twain::TW_HANDLE handle);
  void Unlock(twain::TW_HANDLE handle);

  JobSettings Settings();
  bool StartJob();
  void StopJob();
  // Takes the job's next page into the current one; false at the end.
  void FetchNext();
  void Announce();
  void Callback(twain::TW_UINT16 message);

  std::recursive_mutex mutex_;
  SourceIdentity identity_;
  XferReadyMode mode_ = XferReadyMode::ScanThread;
  std::vector<ScriptRule> rules_;
  std::vector<std::string> trace_;
  bool scripted_ = false;
  std::vector<ScriptImage> script_images_;
  std::string engine_library_;
  std::string device_address_;

  twain::TW_IDENTITY self_{};
  twain::TW_IDENTITY application_{};
  std::optional<twain::TW_ENTRYPOINT> entry_;
  std::uint16_t condition_ = 0;
  CapabilityStore caps_;
  twain::TW_FRAME frame_{};

  std::unique_ptr<PageFeed> feed_;
  std::thread announcer_;
  std::mutex page_mutex_;
  std::condition_variable page_ready_;
  bool fetched_ = false;               // the current page (or the end) is known
  std::optional<SourcePage> page_;     // the image being transferred
  std::uint16_t page_condition_ = 0;   // why the job ended early, if it did
  std::uint32_t rows_sent_ = 0;
  std::optional<platform::sync::ThreadMessageQueue> enabling_thread_;
};

DataSource& TheDataSource();

}  // namespace pw::twainds
