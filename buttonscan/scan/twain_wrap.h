// CTWAINwrap: the button-scan commands carried onto the model's TWAIN data source through one session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qppw5150/hardware_interface.h"
#include "support/log/log_block.h"

namespace pw::platform::sync {
class NamedEvent;
}  // namespace pw::platform::sync

namespace pw::qppw5150 {

class TwainSession;

// Used on the scanner object's thread only. Every operation answers a
// _QPSTATUS value unless said otherwise.
class CTWAINwrap : public support::LogBlock {
 public:
  CTWAINwrap();
  ~CTWAINwrap() override;
  CTWAINwrap(const CTWAINwrap&) = delete;
  CTWAINwrap& operator=(const CTWAINwrap&) = delete;

  // path: the data source's absolute path.
  virtual std::uint32_t Connect(_QPSCANINFO* info, const char16_t* path);
  virtual std::uint32_t Disconnect();
  virtual std::uint32_t GetAdfStatus();
  virtual std::uint32_t Configure(_QPSCANINFO* info);
  virtual std::uint32_t ConfigureFromSourceData(_QPSCANINFO* info);
  virtual std::uint32_t StartImage(_QPSCANINFO* info);
  // Bytes written into `buffer` (0 on an error); the status through `status`,
  // `end` once the image is complete.
  virtual std::uint32_t ReadImageData(_QPSCANINFO* info, std::uint8_t* buffer, std::int32_t size,
                                      std::uint32_t* status, bool* end);
  virtual std::uint32_t FinishImage(_QPSCANINFO* info);
  virtual std::uint32_t CancelScan();
  // Fills `length` (at least 256) one-byte entries; false without touching a shorter table.
  virtual bool BuildToneTable(std::int32_t channel, const _QPSCANINFO* info, std::uint8_t* table,
                              std::uint32_t length);
  virtual std::uint32_t StatusFromTwain(std::uint32_t result);

  // For the command dispatcher and tests.
  std::int32_t session_number() const { return session_number_; }
  // Whether a session is open for the transfer commands to reach.
  virtual bool IsConnected() const { return session_number_ != 0; }
  bool enabled() const { return enabled_; }
  bool job_finished() const { return job_finished_; }
  bool more_pending() const { return more_pending_; }

 protected:
  const char* FeatureLiteral() const override { return "CTWAINwrap Interface"; }

 private:
  // The session of this object, through the table; null when none is open.
  TwainSession* Session() const;
  std::uint32_t CloseAfterFailure(std::uint32_t status);
  std::uint32_t WaitForImage(TwainSession& session);
  void RequestPageInfo(_QPSCANINFO* info);

 public:
  // Duplex brought into line with the source (also a read-back of the configure step).
  std::uint32_t DuplexReadBack(_QPSCANINFO* info);

  // The pause on an empty queue while an image is awaited: waits up to `ms` for
  // the transfer event or a message and answers as MsgWaitForMultipleObjects
  // does. The wait gives up after 30000 ms of such pauses; a test puts a clock
  // of its own in place of the real pause.
  using IdlePause = std::function<std::uint32_t(const platform::sync::NamedEvent& event, std::uint32_t ms)>;
  void set_idle_pause(IdlePause pause) { idle_pause_ = std::move(pause); }

 private:

  std::uint32_t bytes_delivered_ = 0;
  std::uint32_t image_bytes_ = 0;
  bool enabled_ = false;
  bool job_finished_ = false;
  bool more_pending_ = false;
  std::int32_t session_number_ = 0;
  std::uint32_t last_scan_status_ = 0;
  std::unique_ptr<TwainSession> session_;  // the table only names it
  IdlePause idle_pause_;
};

// The PW5150's command object: its tone curves come from built-in tables.
class CTWAINwrapOver : public CTWAINwrap {
 public:
  bool BuildToneTable(std::int32_t channel, const _QPSCANINFO* info, std::uint8_t* table,
                      std::uint32_t length) override;
};

}  // namespace pw::qppw5150
