// TwainSession: plays application and source manager towards one loaded TWAIN data source, triplet by triplet.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dylib/library.h"
#include "platform/sync/named_event.h"
#include "platform/sync/thread_message.h"
#include "platform/twain/twain.h"
#include "twain_fix32.h"

namespace pw::qppw5150 {

// Operations return 0 or a session result (session_result.h); states are the
// standard's 2 to 7. Used on the owning object's thread; the source's callback
// touches only the last message, the state and the transfer event.
class TwainSession {
 public:
  TwainSession();
  ~TwainSession();
  TwainSession(const TwainSession&) = delete;
  TwainSession& operator=(const TwainSession&) = delete;

  // Life cycle and binding.
  void Prepare(std::int32_t number, const twain::TW_IDENTITY& identity);
  // With a path (state 3) or, without one, the stored path (nothing in state 4 and above).
  std::uint32_t Open(const std::optional<std::u16string>& path);
  std::uint32_t CloseSource();
  std::uint32_t CloseManager();

  // Triplets.
  std::uint32_t Enable(const platform::sync::NamedEvent** event);
  std::uint32_t Disable();
  std::uint32_t SetCustomData(std::uint32_t length, twain::TW_HANDLE handle);
  std::uint32_t SetGrayResponse(const twain::TW_ELEMENT8* elements);
  std::uint32_t SetRgbResponse(const twain::TW_ELEMENT8* elements);
  std::uint32_t GetImageInfo(twain::TW_IMAGEINFO* info);
  std::uint32_t GetPageInfo(twain::TW_EXTIMAGEINFO* block);
  std::uint32_t GetImageLayout(twain::TW_IMAGELAYOUT* layout);
  std::uint32_t SetImageLayout(const twain::TW_FRAME& frame, std::uint32_t document_number,
                               std::uint32_t page_number, std::uint32_t frame_number);
  std::uint32_t TransferMemory(twain::TW_IMAGEMEMXFER* xfer);
  std::uint32_t GetSetupMemXfer(twain::TW_SETUPMEMXFER* setup);
  std::uint32_t EndTransfer(bool* more, std::uint32_t* count);
  std::uint32_t ResetTransfers();
  std::uint32_t ProcessEvent(platform::sync::ThreadMessage* msg, std::uint16_t* message, bool* is_source_event);
  std::uint32_t SendControl(std::uint16_t message, std::uint32_t data);

  // Capabilities.
  std::uint32_t GetCurrent(std::uint16_t cap, TwainFix32* value, std::uint16_t* item_type);
  std::uint32_t GetValues(std::uint16_t cap, std::vector<TwainFix32>* list, std::uint16_t* item_type);
  std::uint32_t SetValue(std::uint16_t cap, std::uint16_t item_type, std::uint16_t container, bool empty,
                         TwainFix32 value);
  std::uint32_t SetString(std::uint16_t cap, std::uint16_t item_type, const std::string& text);
  std::uint32_t GetSourceName(std::string* text, std::uint16_t* item_type);
  std::uint32_t GetSourceNames(std::vector<std::string>* list, std::int32_t* current_index,
                               std::uint16_t* item_type);
  std::uint32_t ProbeFeederValues(std::vector<TwainFix32>* list);

  // The source's callback (through SessionDsmEntry): records the message,
  // moves to state 6 on MSG_XFERREADY and sets the transfer event.
  void Deliver(std::uint16_t message);

  std::int32_t number() const { return number_; }
  std::uint16_t units() const { return units_; }
  int state() const { return state_.load(); }
  std::uint16_t last_message() const { return last_message_.load(); }
  const platform::sync::NamedEvent& transfer_event() const { return transfer_event_; }
  bool has_transfer_event() const { return transfer_event_.IsValid(); }
  bool library_loaded() const { return library_.IsLoaded(); }
  const twain::TW_IDENTITY& application_identity() const { return application_; }
  const twain::TW_IDENTITY& source_identity() const { return source_; }

 private:
  // The guarded call into the source: nullopt when it raised an exception.
  std::optional<std::uint16_t> Call(twain::TW_IDENTITY* origin, std::uint32_t group, std::uint16_t data_type,
                                    std::uint16_t message, void* data);
  std::optional<std::uint16_t> Call(std::uint32_t group, std::uint16_t data_type, std::uint16_t message,
                                    void* data) {
    return Call(&application_, group, data_type, message, data);
  }
  // A return code as a result: the status result for failures, else the code.
  std::uint32_t Result(std::uint16_t return_code);
  std::uint32_t StatusResult(std::uint16_t return_code);
  // One triplet in a state range: 0xB0001 outside it, 0x10001 on an exception.
  std::uint32_t Triplet(int lowest, int highest, std::uint32_t group, std::uint16_t data_type,
                        std::uint16_t message, void* data);
  bool Bind();
  void Unload();
  std::uint32_t OpenSteps();
  // Sets a one-value capability and reads it back as `expected` (Open's steps 7 and 8).
  std::uint32_t SetAndVerify(std::uint16_t cap, std::uint16_t item_type, std::int64_t expected, bool skip_unsupported);
  std::uint32_t NegotiateUnits();
  // MSG_GET or MSG_GETCURRENT of a container, locked for `read`.
  template <typename Reader>
  std::uint32_t ReadContainer(std::uint16_t cap, std::uint16_t message, Reader&& read);

  std::int32_t number_ = 0;
  std::uint16_t units_ = twain::TWUN_INCHES;
  dylib::Library library_;
  twain::DSENTRYPROC entry_ = nullptr;
  twain::TW_IDENTITY application_{};
  twain::TW_IDENTITY source_{};
  std::atomic<int> state_{2};
  platform::sync::NamedEvent transfer_event_;
  std::atomic<std::uint16_t> last_message_{0};
  std::u16string path_;
};

}  // namespace pw::qppw5150
